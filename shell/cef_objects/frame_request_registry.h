// The sub-frames of the main browser whose requests are served from a local
// folder instead of the network, so that a document being edited can be shown
// in an iframe with its relative resources read from disk.
//
// The web application registers a frame by name (with the frame's identifier
// and URL at that moment), gives or changes its local folder, starts and stops
// serving, and removes it. Every change of the main frame's address clears the
// list. Changes come from the UI thread, lookups from the IO thread.
#ifndef QUORL_SHELL_CEF_OBJECTS_FRAME_REQUEST_REGISTRY_H_
#define QUORL_SHELL_CEF_OBJECTS_FRAME_REQUEST_REGISTRY_H_

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "shell/core/file_io_manager_base.h"
#include "shell/core/synchronization.h"
#include "shell/framework/ref_counted.h"

namespace quorl_authoring_tool_shell::cef_objects {

struct FrameRequestRegistration {
  int64_t frameId = 0;     // the framework's identifier of the frame
  std::string frameName;   // name the web application registered it under (exact)
  std::string localRoot;   // local folder replacing the URL base; ends with "/" once set
  std::string urlBase;     // the frame's URL at registration, cut after its last "/"
  bool started = false;    // requests are served from disk only while true
};

// The URL base of a frame URL: everything up to and including the last "/" of
// the URL without its query and fragment ("http://h/docs/p.html?a=b/c" gives
// "http://h/docs/"). Empty when the URL holds no "/".
std::string MakeUrlBase(const std::string& frameUrl);

// A stopped registration for a frame found by name in the sending browser.
FrameRequestRegistration MakeFrameRequestRegistration(int64_t frameId, const std::string& frameName,
                                                      const std::string& frameUrl,
                                                      const std::string& localRoot);

class FrameRequestRegistry {
 public:
  explicit FrameRequestRegistry(framework::RefPtr<file_io::FileIOManagerBase> fileIOManager);
  FrameRequestRegistry(const FrameRequestRegistry&) = delete;
  FrameRequestRegistry& operator=(const FrameRequestRegistry&) = delete;

  // Appends the registration (stopped). Fails when a registration with the same
  // name or frame identifier exists (logged) or a non-empty local root is refused.
  bool Setup(const FrameRequestRegistration& registration);
  // Replaces the local root of the named registration (validated again).
  bool Modify(const std::string& frameName, const std::string& localRoot);
  // Starting needs a local root; stopping always succeeds. False when not found.
  bool SetStarted(const std::string& frameName, bool started);
  bool Remove(const std::string& frameName);
  // A registered frame loads a document from |documentUrl|: when it was
  // registered without an address of its own (about:srcdoc, about:blank), its
  // URL base becomes that document's folder, so that what it loads from then on
  // is served. A base taken from a real address stays.
  void AdoptDocumentAddress(int64_t frameId, const std::string& documentUrl);
  void Clear();
  // A copy of the registration of that frame, if any.
  std::optional<FrameRequestRegistration> FindByFrameId(int64_t frameId) const;
  size_t Count() const;

 private:
  // Validates the folder and stores it with one trailing separator.
  bool SetLocalRoot(const std::string& path, FrameRequestRegistration* registration) const;
  FrameRequestRegistration* FindByName(const std::string& frameName);

  framework::RefPtr<file_io::FileIOManagerBase> fileIOManager_;
  mutable core::CriticalSection lock_;
  std::vector<FrameRequestRegistration> registrations_;
};

}  // namespace quorl_authoring_tool_shell::cef_objects

#endif  // QUORL_SHELL_CEF_OBJECTS_FRAME_REQUEST_REGISTRY_H_
