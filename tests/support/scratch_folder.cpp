#include "support/scratch_folder.h"

#include <random>
#include <stdexcept>
#include <string>
#include <system_error>

namespace vexilo::test {

namespace fs = std::filesystem;

ScratchFolder::ScratchFolder()
{
    // A random name made only by us: create_directory fails on one that
    // exists, so another try takes the next name.
    std::random_device seed;
    std::mt19937_64 names(seed());
    const fs::path temp = fs::temp_directory_path();
    for (int attempt = 0; attempt < 100; ++attempt) {
        const fs::path candidate = temp / ("vexilo-test-" + std::to_string(names() % 1'000'000'000'000ull));
        std::error_code ec;
        if (fs::create_directory(candidate, ec)) {
            // The owner's alone, as a private temporary folder should be.
            fs::permissions(candidate, fs::perms::owner_all);
            path_ = candidate;
            return;
        }
        if (ec)
            throw std::system_error(ec, "create_directory " + candidate.string());
    }
    throw std::runtime_error("no free scratch folder name under " + temp.string());
}

ScratchFolder::~ScratchFolder()
{
    std::error_code ec;
    fs::remove_all(path_, ec);
}

void ScratchFolder::openToOthers() const
{
    fs::permissions(path_, fs::perms(0755));
}

} // namespace vexilo::test
