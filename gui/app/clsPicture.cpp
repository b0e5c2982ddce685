#include "clsPicture.h"

#include "clsError.h"
#include "modBytes.h"

#include <array>

namespace {

// Rows a post can reach: a top of at most 254 and a length of at most 255.
constexpr std::int32_t RowLimit = 254 + 255;

struct Post {
    std::int32_t Top, Length;
    std::size_t Pixels;
};

}  // namespace

void clsPicture::Malformed() { throw clsError(-1, "clsBitmap.RenderDoomImage", "Malformed picture data."); }

clsPicture::clsPicture(std::span<const std::uint8_t> Data) : Data_(Data) {
    if (Data.size() < 8) Malformed();
    clsByteReader header(Data, "clsBitmap.RenderDoomImage");
    const std::int32_t columns = header.ReadS16();
    Height_ = header.ReadS16();
    if (columns < 0 || static_cast<std::size_t>(columns) > (Data.size() - 8) / 4) Malformed();
    header.Seek(8);
    Starts_.resize(static_cast<std::size_t>(columns));
    for (std::uint32_t& start : Starts_) start = header.ReadU32();
}

const clsPicture::Column& clsPicture::GetColumn(std::int32_t Index) {
    const std::uint32_t start = Starts_.at(static_cast<std::size_t>(Index));
    auto [at, added] = Decoded_.try_emplace(start);
    Column& column = at->second;
    if (!added) return column;

    std::vector<Post> posts;
    for (std::size_t post = start;;) {
        if (post >= Data_.size()) {
            column.Malformed = true;
            break;
        }
        const std::int32_t top = Data_[post];
        if (top == 255) break;
        // Top, length, an unused byte, the pixels and another unused byte.
        if (Data_.size() - post < 3 || Data_.size() - post - 3 < Data_[post + 1]) {
            column.Malformed = true;
            break;
        }
        posts.push_back({top, Data_[post + 1], post + 3});
        post += Data_[post + 1] + 4u;
    }

    // The last post over a row is the one that shows. Going through the posts
    // from the last, a row is taken by the first post that reaches it; next[r]
    // leads to the first row at or after r that no post has taken yet.
    std::array<std::int32_t, RowLimit + 1> next;
    for (std::int32_t r = 0; r <= RowLimit; ++r) next[static_cast<std::size_t>(r)] = r;
    auto untaken = [&](std::int32_t r) {
        while (next[static_cast<std::size_t>(r)] != r) {
            next[static_cast<std::size_t>(r)] = next[static_cast<std::size_t>(next[static_cast<std::size_t>(r)])];
            r = next[static_cast<std::size_t>(r)];
        }
        return r;
    };
    for (auto post = posts.rbegin(); post != posts.rend(); ++post) {
        const std::int32_t end = post->Top + post->Length;
        for (std::int32_t r = untaken(post->Top); r < end;) {
            std::int32_t first = r;
            while (r < end && next[static_cast<std::size_t>(r)] == r) {
                next[static_cast<std::size_t>(r)] = r + 1;
                ++r;
            }
            column.Runs.push_back({first, r - first, post->Pixels + static_cast<std::size_t>(first - post->Top)});
            if (r < end) r = untaken(r);
        }
    }
    return column;
}
