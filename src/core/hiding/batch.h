#pragma once

#include "core/fs/file_error.h"
#include "core/hiding/thumbnails.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

namespace vexilo {

struct BatchResult {
    // The first `handled` paths of the batch are done: hidden or shown again, or reached
    // again through another name of a file already done.
    std::size_t handled = 0;
    // What ended the batch early; it and every later file were left as they
    // were. At FileStep::Open: missing, refused or not openable, so nothing
    // of that file was touched. Later steps are I/O errors.
    std::optional<FileError> failure;
    // Thumbnails of the files changed that stayed in the shared cache.
    std::vector<ThumbnailFailure> thumbnailFailures;
    // Stopped on request before the path at `handled`, which and every later
    // one were left as they were.
    bool stopped = false;

    bool endedNormally() const noexcept { return !failure && !stopped; }
};

// Asked before each file of a batch, told how many are done and which comes
// next: false stops the batch there. A stop so falls between two files, and
// each file is hidden or shown again whole, thumbnails and all, or not touched.
using BeforeFile = std::function<bool(std::size_t done, const std::filesystem::path& next)>;

// Hides or shows again one file's header in place: the padlock's file operation. Never
// creates a file; refuses what is not a regular file.
FileResult<void> hideOrShowHeader(const std::filesystem::path& path);

// Hides or shows again the header of each file in order, each file once however many of
// the names lead to it, and stops at the first one that fails. Nothing is
// undone. Each changed file's thumbnails leave the cache, under every name
// of the batch that led to it. `beforeFile`, when given, follows the batch
// and may stop it.
BatchResult hideOrShowFiles(const std::vector<std::filesystem::path>& files, ThumbnailCache& thumbnails,
                        const BeforeFile& beforeFile = {});
// The same with the user's shared thumbnail cache.
BatchResult hideOrShowFiles(const std::vector<std::filesystem::path>& files);
BatchResult hideOrShowFiles(const std::vector<std::filesystem::path>& files, const BeforeFile& beforeFile);

} // namespace vexilo
