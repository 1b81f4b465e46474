#pragma once

#include <span>
#include <string>
#include <string_view>

namespace vexilo {

// How the preview shows a file, chosen by its name's extension.
enum class PreviewKind {
    Bitmap,      // the bitmap view: drawn by the program, placed by the zoom settings
    PicturePage, // the picture page: drawn by the program as the engine draws a page around it
    Engine,      // the browser engine, by the file's URL
    // Where the build has no engine (Windows):
    Text,              // the text view: the file's bytes as text
    PageWithoutEngine, // an HTML page through Qt's rich text: no script, nothing from outside it
    Unshown,           // nothing: the page that says why
};

// Whether the build has the browser engine to show what the program does
// not draw itself: the Linux build has it, the Windows build only Qt's own
// modules.
enum class Engine { Present, Absent };
#ifdef _WIN32
inline constexpr Engine kBuildsEngine = Engine::Absent;
#else
inline constexpr Engine kBuildsEngine = Engine::Present;
#endif

// Who draws a picture of the format met in a picture page (known by its
// bytes, whatever its name), as the engine's page would show it.
enum class PageDecode {
    Program, // the program, with Qt's own readers: one that does not decode shows the broken mark
    Plugin,  // the program, where Qt has a plugin for it; without one, known by its signature, the engine's page
    Engine,  // the engine's page alone: the program has no reader for it
    Broken,  // nobody: the engine's page shows the broken mark, whatever Qt reads
};

// One format of picture, or of a document the preview shows without the
// engine (text, HTML): everything the program asks of a file's format.
struct PictureFormat {
    std::string_view name; // as the help names it
    // As Qt's readers name it (the first is its own name); none when Qt has
    // no reader for it.
    std::span<const std::string_view> qtNames;
    std::span<const std::string_view> extensions; // lower case, with the dot
    // Whether a file's first bytes start a picture of the format; null when
    // the program knows no signature for it.
    bool (*signature)(std::span<const unsigned char> firstBytes) noexcept;
    PreviewKind preview;
    // How the preview shows it where the build has no engine.
    PreviewKind previewWithoutEngine;
    PageDecode pageDecode;
    // Whether the padlock knows it: its mark, and vexilo-swap's --hide,
    // --unhide and --cat, tell it plain or hidden by its signature.
    bool padlockKnows;
};

// Every format, in the order the help and the filters name them.
std::span<const PictureFormat> pictureFormats() noexcept;

// The format whose extension `lowerExtension` is (".jpg"); null for none.
const PictureFormat* formatOfExtension(std::string_view lowerExtension) noexcept;
// How the preview shows a file whose name ends in `lowerExtension`: the
// engine for every extension no format has; without the engine, nothing.
PreviewKind previewKindOf(std::string_view lowerExtension, Engine engine = Engine::Present) noexcept;
// The format whose signature starts `firstBytes`; null for none. No two
// formats' signatures start the same bytes.
const PictureFormat* formatOfSignature(std::span<const unsigned char> firstBytes) noexcept;
// The format Qt's readers name `qtName` (in any case); null for none.
const PictureFormat* formatOfQtName(std::string_view qtName) noexcept;

// The names of the formats the padlock knows, for the help: "JPEG, GIF and PNG".
std::string padlockFormatNames();
// The names of the pictures the preview draws without the engine (the
// bitmap view's and the picture page's), in Chinese: "JPEG、GIF 和 PNG".
std::string picturesDrawnWithoutEngine();
// A file list's mask ("*.jpg;*.jpeg;*.gif") of the formats the preview
// shows so.
std::string maskOf(PreviewKind preview);

} // namespace vexilo
