// The shared thumbnail cache: the desktop's file URIs and names (checked
// against GLib itself), where the cache lies, removing one file's thumbnails,
// and a batch's. MD5 itself is in test_md5.cpp.

#include "core/hiding/batch.h"
#include "core/hiding/md5.h"
#include "core/hiding/resolved_paths.h"
#include "core/hiding/thumbnails.h"
#include "support/file_bytes.h"
#include "support/scratch_folder.h"
#include "support/thumbnail_cache.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>
#include <string>
#include <vector>

#ifndef VEXILO_GLIB_PYTHON
#error "VEXILO_GLIB_PYTHON must name the Python that has GLib's bindings"
#endif

namespace vexilo {
namespace {

namespace fs = std::filesystem;

// --- URIs and thumbnail names ---------------------------------------------------

std::string hexOf(const std::string& bytes)
{
    std::ostringstream hex;
    for (const char c : bytes) {
        constexpr std::string_view kDigits = "0123456789abcdef";
        const auto byte = static_cast<unsigned char>(c);
        hex << kDigits[byte >> 4] << kDigits[byte & 0xF];
    }
    return hex.str();
}

// The lines a Python script with GLib's bindings writes to the file named by
// its second argument, given `input` in the file named by its first.
std::vector<std::string> linesFromGlibScript(std::string_view script, const std::string& input)
{
    test::ScratchFolder scratch;
    const fs::path program = scratch / "glib.py", in = scratch / "in", out = scratch / "out";
    test::writeFile(program, script);
    test::writeFile(in, input);
    const std::string command
        = std::string(VEXILO_GLIB_PYTHON) + ' ' + program.string() + ' ' + in.string() + ' ' + out.string();
    EXPECT_EQ(std::system(command.c_str()), 0) << command << " (scripts/setup.sh installs python3-gi)";
    std::vector<std::string> results;
    std::istringstream read(test::readFile(out));
    for (std::string line; std::getline(read, line);)
        results.push_back(line);
    return results;
}

// GLib's URI and the thumbnail name made from it, for each path, one
// "URI NAME" line each.
std::vector<std::string> glibUrisAndNames(const std::vector<std::string>& paths)
{
    std::string lines;
    for (const std::string& path : paths)
        lines += hexOf(path) + '\n';
    return linesFromGlibScript(R"(import hashlib, sys
import gi
gi.require_version("GLib", "2.0")
from gi.repository import GLib
with open(sys.argv[1]) as paths, open(sys.argv[2], "w") as out:
    for line in paths:
        uri = GLib.filename_to_uri(bytes.fromhex(line.strip()), None)
        out.write(uri + " " + hashlib.md5(uri.encode("ascii")).hexdigest() + ".png\n")
)",
                               lines);
}

TEST(ThumbnailNames, UrisAndNamesAreGlibsOwn)
{
    const std::vector<std::string> paths{
        "/tmp/plain.png",
        "/tmp/with space.png",
        "/tmp/a#b.png",
        "/tmp/100%.png",
        "/tmp/semi;colon.png",
        "/tmp/what?.png",
        "/tmp/\xe5\x9b\xbe\xe7\x89\x87.png",  // 图片 in UTF-8
        "/tmp/\xcd\xbc\xc6\xac.png",          // 图片 in GBK: not UTF-8
        "/tmp/it's & a=b+c.png",
        "/tmp/~!$()*,:@-_.png",
        "/tmp/[]{}|^`\"<>\\.png",
        "/tmp/new\nline\ttab\x7f\x01.png",
        "/tmp/\x80\xff.png",
        "/home/user/My Pictures/2020#1/x.png",
        "/",
    };
    const std::vector<std::string> glib = glibUrisAndNames(paths);
    ASSERT_EQ(glib.size(), paths.size());
    for (std::size_t i = 0; i < paths.size(); ++i) {
        const std::string uri = fileUri(paths[i]);
        EXPECT_EQ(uri + ' ' + thumbnailFileName(uri), glib[i]) << hexOf(paths[i]);
    }
}

// The absolute name GLib gives a path (GLib.canonicalize_filename), for each
// path and the folder it is taken from: what a file manager names a file by
// when it was shown it through that path.
std::vector<std::string> glibAbsoluteNames(const std::vector<std::pair<std::string, std::string>>& paths)
{
    std::string lines;
    for (const auto& [path, folder] : paths)
        lines += hexOf(path) + ' ' + hexOf(folder) + '\n';
    return linesFromGlibScript(R"(import os, sys
import gi
gi.require_version("GLib", "2.0")
from gi.repository import GLib
with open(sys.argv[1]) as paths, open(sys.argv[2], "w") as out:
    for line in paths:
        path, folder = (os.fsdecode(bytes.fromhex(part)) for part in line.split())
        out.write(os.fsencode(GLib.canonicalize_filename(path, folder)).hex() + "\n")
)",
                               lines);
}

TEST(ThumbnailNames, AbsoluteNamesAreGlibsOwn)
{
    const std::vector<std::pair<std::string, std::string>> paths{
        {"/pictures/one.png", "/home/user"},
        {"one.png", "/home/user"},
        {"alias/one.png", "/home/user"},
        {"./alias/./one.png", "/home/user"},
        {"alias/../other/one.png", "/home/user"},
        {"../../../../one.png", "/home/user"},
        {"/a//b///one.png", "/"},
        {"//net/one.png", "/"},
        {"///three/one.png", "/"},
        {"folder/", "/home/user"},
        {"/..", "/"},
        {"..", "/"},
        {".", "/home/user/"},
        {"\xcd\xbc/\xe5\x9b\xbe.png", "/\x80\xff"},
    };
    const std::vector<std::string> glib = glibAbsoluteNames(paths);
    ASSERT_EQ(glib.size(), paths.size());
    for (std::size_t i = 0; i < paths.size(); ++i)
        EXPECT_EQ(hexOf(absoluteName(paths[i].first, paths[i].second)), glib[i])
            << paths[i].first << " in " << paths[i].second;
}

TEST(ThumbnailNames, NameOfTheDesktopsOwnExample)
{
    EXPECT_EQ(thumbnailFileName("file:///home/jens/photos/me.png"), "c6ee772d9e49320e97ec29a7eb5b1697.png");
}

// --- Where the cache lies --------------------------------------------------------

struct FolderCase {
    const char* name;
    const char* xdgCacheHome;
    const char* home;
    std::optional<std::string> folder;
};

TEST(SharedThumbnailFolder, FollowsTheXdgRules)
{
    const std::vector<FolderCase> cases{
        {"cache home set", "/c", "/h", "/c/thumbnails"},
        {"cache home unset", nullptr, "/h", "/h/.cache/thumbnails"},
        {"cache home empty", "", "/h", "/h/.cache/thumbnails"},
        {"cache home relative", "cache", "/h", "/h/.cache/thumbnails"},
        {"no home", nullptr, nullptr, std::nullopt},
        {"relative home", nullptr, "h", std::nullopt},
    };
    for (const FolderCase& c : cases) {
        const std::optional<fs::path> folder = sharedThumbnailFolder(c.xdgCacheHome, c.home);
        EXPECT_EQ(folder ? std::optional<std::string>(folder->string()) : std::nullopt, c.folder) << c.name;
    }
}

// --- Resolving paths as realpath does ------------------------------------------------

// Many files of one folder: the first are asked about one by one, the rest
// are judged from one read of the folder. Links among them, early and late,
// lead to their targets either way.
TEST(ResolvedPaths, AgreeWithRealpathBeforeAndAfterTheFolderIsRead)
{
    test::ScratchFolder scratch;
    fs::create_directories(scratch / "pictures");
    fs::create_directories(scratch / "elsewhere");
    test::writeFile(scratch / "elsewhere" / "target.png", "x");
    fs::create_directory_symlink(scratch / "pictures", scratch / "via");
    std::vector<fs::path> names;
    for (int i = 0; i < 100; ++i) {
        const fs::path name = "p" + std::to_string(i) + ".png";
        if (i == 3 || i == 90)
            fs::create_symlink(scratch / "elsewhere" / "target.png", scratch / "pictures" / name);
        else
            test::writeFile(scratch / "pictures" / name, "x");
        names.push_back(name);
    }
    for (const fs::path& folder : {scratch / "pictures", scratch / "via", scratch / "pictures" / ".." / "via"}) {
        ResolvedPaths resolved;
        for (const fs::path& name : names)
            EXPECT_EQ(resolved.resolve(folder / name), fs::canonical(folder / name).string()) << folder / name;
    }
    EXPECT_EQ(ResolvedPaths().resolve(scratch / "nowhere" / "a.png"), std::nullopt);
}

// A folder read for its many files tells nothing of the next folder: a link
// there, among too few files to read that folder, still leads to its target.
TEST(ResolvedPaths, AFolderReadIsNotTakenForTheNext)
{
    test::ScratchFolder scratch;
    for (const char* folder : {"many", "few", "elsewhere"})
        fs::create_directories(scratch / folder);
    test::writeFile(scratch / "elsewhere" / "target.png", "x");
    fs::create_symlink(scratch / "elsewhere" / "target.png", scratch / "few" / "link.png");
    test::writeFile(scratch / "few" / "plain.png", "x");
    std::vector<fs::path> batch;
    for (int i = 0; i < 40; ++i) {
        batch.push_back(scratch / "many" / ("f" + std::to_string(i) + ".bin"));
        test::writeFile(batch.back(), "x");
    }
    batch.push_back(scratch / "few" / "plain.png");
    batch.push_back(scratch / "few" / "link.png");
    batch.push_back(scratch / "many" / "f0.bin");

    ResolvedPaths resolved;
    for (const fs::path& file : batch)
        EXPECT_EQ(resolved.resolve(file), fs::canonical(file).string()) << file;
}

// --- Removing a file's thumbnails -------------------------------------------------

using test::allExist;
using test::noneExist;

class Thumbnails : public ::testing::Test {
protected:
    fs::path picture(const std::string& name)
    {
        const fs::path path = pictures_ / name;
        test::writeFile(path, "picture");
        return path;
    }

    test::ScratchThumbnailCache cache_;
    test::ScratchFolder pictures_;
};

TEST_F(Thumbnails, RemovesTheFilesThumbnailsAndNoOtherOnes)
{
    const fs::path neighbour = picture("neighbour.png");
    const std::vector<fs::path> neighbours = cache_.plant(neighbour);
    const std::vector<std::string> names{"plain.png", "with space.png", "\xe5\x9b\xbe\xe7\x89\x87.png",
                                         "\xcd\xbc\xc6\xac.png", "a#b.png", "100%.png"};
    ThumbnailCache thumbnails(cache_.root());
    std::vector<std::vector<fs::path>> planted;
    for (const std::string& name : names)
        planted.push_back(cache_.plant(picture(name)));

    for (std::size_t i = 0; i < names.size(); ++i) {
        const ThumbnailSweep sweep = thumbnails.remove(pictures_ / names[i]);
        EXPECT_TRUE(sweep.failures.empty()) << names[i];
        EXPECT_EQ(sweep.thumbnails, planted[i]) << names[i];
        EXPECT_TRUE(noneExist(planted[i])) << names[i];
    }
    EXPECT_TRUE(allExist(neighbours));
}

TEST_F(Thumbnails, FindNamesThemAndRemovesNothing)
{
    const fs::path file = picture("a.png");
    const std::vector<fs::path> planted = cache_.plant(file);
    ThumbnailCache thumbnails(cache_.root());
    EXPECT_EQ(thumbnails.find(file).thumbnails, planted);
    EXPECT_TRUE(allExist(planted));
    EXPECT_TRUE(thumbnails.find(picture("b.png")).thumbnails.empty());
}

// The desktop names a file by its path with the links resolved; a file
// reached through a link loses the thumbnails of the file it leads to.
TEST_F(Thumbnails, NamesAreResolvedThroughLinks)
{
    const fs::path file = picture("real.png");
    const std::vector<fs::path> planted = cache_.plant(file);
    const fs::path fileLink = pictures_ / "link.png";
    fs::create_symlink("real.png", fileLink);
    const fs::path folderLink = pictures_ / "again"; // the folder, once more
    fs::create_directory_symlink(pictures_.path(), folderLink);

    EXPECT_EQ(ThumbnailCache(cache_.root()).find(fileLink).thumbnails, planted);
    EXPECT_EQ(ThumbnailCache(cache_.root()).find(folderLink / "real.png").thumbnails, planted);
    EXPECT_EQ(ThumbnailCache(cache_.root()).remove(folderLink / "link.png").thumbnails, planted);
    EXPECT_TRUE(noneExist(planted));
}

// A file manager that browsed a link to the folder keeps its thumbnails
// under the link's path; a viewer that resolved it, under the folder's. Both
// go, in that order, whichever path the file was given by.
TEST_F(Thumbnails, AFolderReachedThroughALinkLosesThumbnailsUnderBothPaths)
{
    const fs::path file = picture("one.png");
    const fs::path alias = pictures_ / "alias";
    fs::create_directory_symlink(pictures_.path(), alias);
    const std::vector<fs::path> resolved = cache_.plant(file), named = cache_.plantNamed(alias / "one.png");
    std::vector<fs::path> both = named;
    both.insert(both.end(), resolved.begin(), resolved.end());

    EXPECT_EQ(ThumbnailCache(cache_.root()).find(alias / "one.png").thumbnails, both);
    EXPECT_EQ(ThumbnailCache(cache_.root()).find(file).thumbnails, resolved) << "the link's path was not used";
    const ThumbnailSweep sweep = ThumbnailCache(cache_.root()).remove(alias / "one.png");
    EXPECT_TRUE(sweep.failures.empty());
    EXPECT_EQ(sweep.thumbnails, both);
    EXPECT_TRUE(noneExist(both));
}

// A relative name is named from the current folder, ".." and all, without
// resolving the link it passes through.
TEST_F(Thumbnails, RelativeNamesAreTakenFromTheCurrentFolder)
{
    const fs::path file = picture("here.png");
    fs::create_directory(pictures_ / "sub");
    fs::create_directory_symlink(pictures_.path(), pictures_ / "alias");
    const std::vector<fs::path> resolved = cache_.plant(file),
                                named = cache_.plantNamed(pictures_ / "alias" / "here.png");
    const fs::path before = fs::current_path();
    fs::current_path(pictures_.path());
    const ThumbnailSweep sweep = ThumbnailCache(cache_.root()).remove("sub/.././alias/here.png");
    fs::current_path(before);
    EXPECT_TRUE(noneExist(resolved));
    EXPECT_TRUE(noneExist(named));
    EXPECT_EQ(sweep.thumbnails.size(), resolved.size() + named.size());
}

// A folder in a thumbnail's place cannot be unlinked, not even by root.
TEST_F(Thumbnails, AThumbnailThatCannotBeRemovedIsNamed)
{
    const fs::path file = picture("stuck.png");
    const std::vector<fs::path> planted = cache_.plant(file);
    const fs::path stuck = planted.front();
    fs::remove(stuck);
    fs::create_directory(stuck);
    test::writeFile(stuck / "inside", "x");

    const ThumbnailSweep sweep = ThumbnailCache(cache_.root()).remove(file);
    ASSERT_EQ(sweep.failures.size(), 1u);
    EXPECT_EQ(sweep.failures.front().step, ThumbnailFailure::Step::Remove);
    EXPECT_EQ(sweep.failures.front().path, stuck);
    EXPECT_EQ(sweep.failures.front().error, std::errc::is_a_directory);
    EXPECT_EQ(sweep.thumbnails, std::vector<fs::path>(planted.begin() + 1, planted.end()));
    EXPECT_TRUE(fs::is_directory(stuck));
}

TEST_F(Thumbnails, NoCacheOrAMissingOneIsNoFailure)
{
    const fs::path file = picture("a.png");
    EXPECT_TRUE(ThumbnailCache(std::nullopt).remove(file).failures.empty());
    const ThumbnailSweep sweep = ThumbnailCache(pictures_ / "no-such-cache").remove(file);
    EXPECT_TRUE(sweep.failures.empty());
    EXPECT_TRUE(sweep.thumbnails.empty());
}

// A size folder that cannot be read (a link to itself stops root too) is
// said once, and the other folders are still cleared.
TEST_F(Thumbnails, AnUnreadableCacheFolderIsSaidOnce)
{
    const fs::path file = picture("a.png");
    const std::vector<fs::path> planted = cache_.plant(file);
    fs::remove_all(cache_.root() / "large");
    fs::create_directory_symlink("large", cache_.root() / "large"); // a link to itself

    ThumbnailCache thumbnails(cache_.root());
    const ThumbnailSweep first = thumbnails.remove(file);
    ASSERT_EQ(first.failures.size(), 1u);
    EXPECT_EQ(first.failures.front().step, ThumbnailFailure::Step::ReadFolder);
    EXPECT_EQ(first.failures.front().path, cache_.root() / "large");
    EXPECT_EQ(first.failures.front().error, std::errc::too_many_symbolic_link_levels);
    EXPECT_EQ(first.thumbnails.size(), planted.size() - 1);
    EXPECT_TRUE(thumbnails.remove(picture("b.png")).failures.empty());
}

// A cache behind a folder that cannot be entered (a link to itself stops
// root too, as another user's home stops that user) is said once, not once
// for each of its folders.
TEST_F(Thumbnails, ACacheThatCannotBeReachedIsSaidOnce)
{
    const fs::path file = picture("a.png");
    fs::create_directory_symlink("loop", pictures_ / "loop");
    const fs::path unreachable = pictures_ / "loop" / "thumbnails";
    ThumbnailCache thumbnails(unreachable);
    const ThumbnailSweep first = thumbnails.remove(file);
    ASSERT_EQ(first.failures.size(), 1u);
    EXPECT_EQ(first.failures.front().step, ThumbnailFailure::Step::ReadFolder);
    EXPECT_EQ(first.failures.front().path, unreachable);
    EXPECT_EQ(first.failures.front().error, std::errc::too_many_symbolic_link_levels);
    EXPECT_TRUE(thumbnails.remove(picture("b.png")).failures.empty());
}

// --- A batch's thumbnails ------------------------------------------------------

// The padlock's batch: each name that led to a hidden or shown again file loses the
// thumbnails under that name and under the resolved path.
class BatchThumbnails : public Thumbnails {
protected:
    // The thumbnails of `name` as given and as resolved.
    std::vector<fs::path> plantBoth(const fs::path& name)
    {
        std::vector<fs::path> all = cache_.plantNamed(name);
        const std::vector<fs::path> resolved = cache_.plant(name);
        all.insert(all.end(), resolved.begin(), resolved.end());
        return all;
    }
};

// The files of one batch lie in two folders, each reached through a link:
// every file's resolved path is its own folder's, not the first one's.
TEST_F(BatchThumbnails, FilesInSeveralFoldersEachLoseTheirOwn)
{
    std::vector<fs::path> names;
    std::vector<std::vector<fs::path>> planted;
    for (const std::string folder : {"first", "second", "third"}) {
        fs::create_directories(pictures_ / "real" / folder);
        fs::create_directory_symlink(pictures_ / "real" / folder, pictures_ / (folder + "-link"));
        for (const std::string name : {"a.png", "b.png"}) {
            picture("real/" + folder + '/' + name);
            names.push_back(pictures_ / (folder + "-link") / name);
            planted.push_back(plantBoth(names.back()));
        }
    }
    const BatchResult result = hideOrShowFiles(names);
    EXPECT_TRUE(result.endedNormally());
    EXPECT_TRUE(result.thumbnailFailures.empty());
    for (std::size_t i = 0; i < names.size(); ++i)
        EXPECT_TRUE(noneExist(planted[i])) << names[i];
}

// More files of one folder than are asked about one by one, then a link in
// another folder: the file it leads to loses its thumbnails too.
TEST_F(BatchThumbnails, ALinkAfterManyFilesOfAnotherFolderLosesItsTargets)
{
    fs::create_directories(pictures_ / "many");
    fs::create_directories(pictures_ / "few");
    std::vector<fs::path> names;
    for (int i = 0; i < 40; ++i)
        names.push_back(picture("many/f" + std::to_string(i) + ".bin"));
    const fs::path target = picture("target.png");
    const fs::path link = pictures_ / "few" / "link.png";
    fs::create_symlink(target, link);
    names.push_back(link);
    const std::vector<fs::path> ofTarget = cache_.plant(target), ofLink = cache_.plantNamed(link);

    const BatchResult result = hideOrShowFiles(names);
    EXPECT_TRUE(result.endedNormally());
    EXPECT_EQ(result.handled, names.size());
    EXPECT_TRUE(noneExist(ofLink));
    EXPECT_TRUE(noneExist(ofTarget));
}

// A name that reaches a file hidden or shown again already (a hard link, a link) still
// names thumbnails of its own; a name of the file the batch never used keeps
// its thumbnails, as nothing tells of it.
TEST_F(BatchThumbnails, EveryNameThatReachedAToggledFileLosesThem)
{
    const fs::path one = picture("one.png"), two = pictures_ / "two.png", link = pictures_ / "link.png",
                   unused = pictures_ / "unused.png";
    ASSERT_EQ(::link(one.c_str(), two.c_str()), 0);
    ASSERT_EQ(::link(one.c_str(), unused.c_str()), 0);
    fs::create_symlink("two.png", link);
    const std::vector<fs::path> ofOne = plantBoth(one), ofTwo = plantBoth(two), ofLink = cache_.plantNamed(link),
                                ofUnused = cache_.plantNamed(unused);

    const BatchResult result = hideOrShowFiles({one, two, link});
    EXPECT_TRUE(result.endedNormally());
    EXPECT_EQ(result.handled, 3u);
    EXPECT_NE(test::readFile(one), "picture") << "toggled once";
    EXPECT_TRUE(noneExist(ofOne));
    EXPECT_TRUE(noneExist(ofTwo));
    EXPECT_TRUE(noneExist(ofLink));
    EXPECT_TRUE(allExist(ofUnused));
}

// The batch stops at a file it refuses: the files before it lost their
// thumbnails, the refused one and those after it keep theirs.
TEST_F(BatchThumbnails, ARefusedFileAndThoseAfterItKeepTheirs)
{
    const fs::path a = picture("a.png"), c = picture("c.png");
    const fs::path fifo = pictures_ / "b.png";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const fs::path missing = pictures_ / "gone.png";
    const std::vector<fs::path> ofA = plantBoth(a), ofFifo = plantBoth(fifo), ofMissing = cache_.plantNamed(missing),
                                ofC = plantBoth(c);

    const BatchResult stoppedByFifo = hideOrShowFiles({a, fifo, c});
    ASSERT_FALSE(stoppedByFifo.endedNormally());
    EXPECT_EQ(stoppedByFifo.handled, 1u);
    EXPECT_TRUE(noneExist(ofA));
    EXPECT_TRUE(allExist(ofFifo));
    EXPECT_TRUE(allExist(ofC));

    const BatchResult stoppedByMissing = hideOrShowFiles({missing, c});
    ASSERT_FALSE(stoppedByMissing.endedNormally());
    EXPECT_TRUE(allExist(ofMissing));
    EXPECT_TRUE(allExist(ofC));
}

} // namespace
} // namespace vexilo
