#include "tempdir.h"

#include <random>
#include <system_error>

namespace testwad {

TempDir::TempDir() {
    std::random_device seed;
    for (;;) {
        path_ = std::filesystem::temp_directory_path() / ("torvanel-test-" + std::to_string(seed()));
        if (std::filesystem::create_directory(path_))
            break;
    }
}

TempDir::~TempDir() {
    std::error_code ec;
    // Tests may leave read-only folders behind; make them writable so they can go. A link
    // is left as it is: what it points to is not the test's.
    for (auto it = std::filesystem::recursive_directory_iterator(path_, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
        if (!it->is_symlink(ec))
            std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(path_, ec);
}

} // namespace testwad
