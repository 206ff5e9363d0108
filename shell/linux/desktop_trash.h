// The desktop's trash (freedesktop.org trash layout): deleted items are moved,
// not removed, and an info file records where each came from and when, so the
// desktop's file manager can restore them.
#ifndef QUORL_SHELL_LINUX_DESKTOP_TRASH_H_
#define QUORL_SHELL_LINUX_DESKTOP_TRASH_H_

#include <string>

namespace quorl_authoring_tool_shell {

// Moves the item at path (file, folder or link) into the trash of its
// device: the home trash ($XDG_DATA_HOME/Trash, by default
// ~/.local/share/Trash) when the item lies on the same device, otherwise the
// trash at the top of the item's mount ($topdir/.Trash/<uid> when that is a
// proper shared trash, else $topdir/.Trash-<uid>). The info file is written
// first, under a name no other item uses. On success *trashedPath (optional)
// is the item's new path. False, with the item untouched, when no trash can
// take it.
bool MoveToDesktopTrash(const std::string& path, std::string* trashedPath = nullptr);

// The text of the info file's Path value: the absolute path with every byte
// other than letters, digits, "/" and -_.!~*'() written as %XX.
std::string EscapeTrashInfoPath(const std::string& path);

}  // namespace quorl_authoring_tool_shell

#endif  // QUORL_SHELL_LINUX_DESKTOP_TRASH_H_
