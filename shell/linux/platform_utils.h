// The Linux platform utilities: XDG folders, Chromium's installation folder as
// the runtime folder, the locale from the environment, the desktop clipboard
// (Qt), xdg-open, and the user's private temporary directory.
#ifndef QUORL_SHELL_LINUX_PLATFORM_UTILS_H_
#define QUORL_SHELL_LINUX_PLATFORM_UTILS_H_

#include <functional>
#include <string>

#include "shell/core/platform_utils_base.h"

namespace quorl_authoring_tool_shell {

class PlatformUtils : public core::PlatformUtilsBase {
 public:
  // Shows a text in the developer toolbar's address box.
  using AddressBarSetter = std::function<void(const std::string&)>;

  PlatformUtils() = default;
  ~PlatformUtils() override = default;

  bool GetDocumentsFolder(std::string* out) override;
  void SetAddressBarText(const std::string& text) override;
  void CopyTextToClipboard(const std::string& text) override;
  bool GetVersionString(std::string* out) override;
  bool GetOsInfo(std::string* name, int* major, int* minor, int* architecture) override;
  bool GetUserLocale(std::string* out) override;
  bool OpenWithShell(const std::string& path) override;
  bool GetAppDataFolder(std::string* out) override;
  // The folder of the Chromium binary: $QUORL_CHROMIUM when set, else the
  // compiled-in default.
  bool GetRuntimeFolder(std::string* out) override;

  // Architecture code the shell was built for (1 for 32-bit, 2 for 64-bit).
  static int GetShellArchitecture();

  // The user's private temporary directory, "${TMPDIR:-/tmp}/quorl-studio-<uid>/"
  // (with the trailing "/"), created with mode 0700 when missing. Fails when it is
  // a symbolic link, not a directory, or owned by another user.
  bool GetPrivateTempFolder(std::string* out);

  // The local application data folder: $XDG_DATA_HOME, else ~/.local/share.
  bool GetLocalAppDataFolder(std::string* out);

  // Connects the address box (the main window does this); an empty setter
  // disconnects it.
  void SetAddressBarSetter(AddressBarSetter setter) { address_bar_setter_ = std::move(setter); }

 protected:
  bool IsSameHost(const std::string& url, const std::string& otherUrl) override;

 private:
  AddressBarSetter address_bar_setter_;
};

}  // namespace quorl_authoring_tool_shell

#endif  // QUORL_SHELL_LINUX_PLATFORM_UTILS_H_
