/*
 * Reads, writes, copies and compares one texture record together with its patch placements.
 * LoadFromFile and WriteToFile use the same field order and have to change together. Name changes
 * go through Name_.Set, so any list index attached to the texture hears of them.
 */
#include "clsTexture.h"

#include "clsError.h"
#include "modBytes.h"
#include "modUtil.h"

void clsTexture::ReplaceWith(const clsTexture& Texture) {
    if (&Texture == this) return;
    Name_.Set(Texture.Name());
    Width = Texture.Width;
    Height = Texture.Height;
    SourceName = Texture.SourceName;
    IWAD = Texture.IWAD;
    Placements_ = Texture.Placements_;
}

std::shared_ptr<clsTexturePatch> clsTexture::AddPatch() {
    // The record's patch count is 16 bits wide.
    if (Placements_.size() >= 32767) throw clsError(-1, "clsTexture.AddPatch", "Texture " + Name() + " has too many patches");
    Placements_.push_back(std::make_shared<clsTexturePatch>());
    return Placements_.back();
}

std::shared_ptr<clsTexturePatch> clsTexture::GetPatch(std::int32_t Index) const {
    if (Index < 0 || Index >= nPatches()) throw clsError(-1, "clsTexture.GetPatch", "Patch index out of bounds");
    return Placements_[Index];
}

// SourceName and IWAD are left out, so the same texture read from two files compares equal. The
// patch counts are compared first, which keeps the index into the other texture's placements in
// range.
bool clsTexture::IsEqual(const clsTexture& Texture) const {
    if (Name() != Texture.Name() || Width != Texture.Width || Height != Texture.Height ||
        nPatches() != Texture.nPatches())
        return false;
    for (std::size_t i = 0; i < Placements_.size(); ++i)
        if (!Placements_[i]->IsEqual(*Texture.Placements_[i])) return false;
    return true;
}

void clsTexture::LoadFromFile(clsByteReader& Handle) {
    std::string name = Handle.ReadName(NameFieldWidth);
    // These four bytes and the four after the height are not kept; WriteToFile puts zeros there.
    Handle.Skip(4);
    std::int16_t width = Handle.ReadS16();
    std::int16_t height = Handle.ReadS16();
    Handle.Skip(4);
    std::int16_t count = Handle.ReadS16();
    // Checked before allocating: the count must be possible and its entries
    // must lie inside the lump.
    if (count < 0)
        throw clsError(-1, "clsTexture.LoadFromFile", "texture counts " + std::to_string(count) + " patches");
    // A placement takes 10 bytes: with 25 bytes left, 25 / 10 = 2, so a count of 3 is refused.
    if (static_cast<std::size_t>(count) > Handle.Remaining() / 10)
        throw clsError(-1, "clsTexture.LoadFromFile",
                       "texture counts " + std::to_string(count) + " patches, but only " +
                           std::to_string(Handle.Remaining()) + " bytes are left in the lump");
    std::vector<std::shared_ptr<clsTexturePatch>> placements(static_cast<std::size_t>(count));
    for (auto& patch : placements) {
        patch = std::make_shared<clsTexturePatch>();
        patch->LoadFromFile(Handle);
    }
    // Fields are assigned only after the whole record has been read, so a failed read leaves the
    // texture as it was.
    Name_.Set(std::move(name));
    Width = width;
    Height = height;
    Placements_ = std::move(placements);
}

void clsTexture::WriteToFile(clsByteWriter& Handle) const {
    Handle.WriteName(PadNulls(Name()));
    Handle.WriteZeros(4);
    Handle.WriteS16(Width);
    Handle.WriteS16(Height);
    Handle.WriteZeros(4);
    Handle.WriteS16(nPatches());
    for (const auto& patch : Placements_) patch->WriteToFile(Handle);
}

void clsTexture::Clear() {
    Name_.Set(std::string());
    Width = 64;
    Height = 128;
    Placements_.clear();
}
