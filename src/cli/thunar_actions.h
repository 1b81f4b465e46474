#pragma once

#include <filesystem>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>

namespace vexilo::swap {

// Vexilo's hide, show-again and peek actions in Thunar's custom actions file
// (Thunar/uca.xml): added to the user's own file and taken out again, each
// action whole, every other byte of the file left as it was.

// An edited file's text, or why the file was not edited.
struct ActionsEdit {
    std::optional<std::string> text;
    std::string error;
};

// `uca` with the Vexilo actions at the end of its <actions> (those already in
// it taken out first, so adding twice adds them once).
ActionsEdit withThunarActions(std::string_view uca);
// `uca` with every Vexilo action taken out: an <action> whose <unique-id> is
// one of Vexilo's, with the blanks before it on its line and the newline
// after it.
ActionsEdit withoutThunarActions(std::string_view uca);

// The user's Thunar/uca.xml: under $XDG_CONFIG_HOME, else ~/.config; none
// without either.
std::optional<std::filesystem::path> userThunarActionsFile();
// The file Thunar reads when the user has none: the first Thunar/uca.xml in
// $XDG_CONFIG_DIRS (else /etc/xdg).
std::optional<std::filesystem::path> systemThunarActionsFile();

enum class ActionsChange { Add, Remove };

// The whole command: edits the user's file (starting from the system's when
// the user has none yet, so Thunar's own defaults stay), writing the new text
// to a file beside it and renaming that over it. Says what it did on `out`,
// and on `err` why it changed nothing (a file that is no well-formed XML, or
// whose root is not <actions>). Returns the exit status.
int changeThunarActions(ActionsChange change, std::ostream& out, std::ostream& err);

} // namespace vexilo::swap
