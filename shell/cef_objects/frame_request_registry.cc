/*
 * Holds the frame registrations behind lock_. Changes find a registration by name, and lookups
 * find it by frame id. Setup admits a registration stopped and rejects one whose name or id is
 * already taken, so both are unique in the list. Every local root passes SetLocalRoot, which
 * accepts only an existing folder and stores it with a trailing "/". FindByFrameId returns a copy,
 * so no caller keeps a pointer into the vector once the lock is released.
 */
#include "shell/cef_objects/frame_request_registry.h"

#include <algorithm>

#include "shell/core/logging.h"

namespace quorl_authoring_tool_shell::cef_objects {

std::string MakeUrlBase(const std::string& frameUrl) {
  // With no "?" or "#", find_first_of gives npos and the whole URL is kept.
  std::string url = frameUrl.substr(0, frameUrl.find_first_of("?#"));
  size_t slash = url.rfind('/');
  // E.g. "about:blank" has no "/" and gives an empty base.
  if (slash == std::string::npos) return std::string();
  return url.substr(0, slash + 1);
}

FrameRequestRegistration MakeFrameRequestRegistration(int64_t frameId, const std::string& frameName,
                                                      const std::string& frameUrl,
                                                      const std::string& localRoot) {
  FrameRequestRegistration registration;
  registration.frameId = frameId;
  registration.frameName = frameName;
  registration.localRoot = localRoot;
  registration.urlBase = MakeUrlBase(frameUrl);
  registration.started = false;
  return registration;
}

FrameRequestRegistry::FrameRequestRegistry(framework::RefPtr<file_io::FileIOManagerBase> fileIOManager)
    : fileIOManager_(std::move(fileIOManager)) {}

bool FrameRequestRegistry::SetLocalRoot(const std::string& path,
                                        FrameRequestRegistration* registration) const {
  if (!fileIOManager_ || path.empty() || !fileIOManager_->DirectoryExists(path)) return false;
  std::string root = path;
  // E.g. "C:/docs" becomes "C:/docs/", and "C:/docs/" stays as it is.
  if (root.back() != '/') root.push_back('/');
  registration->localRoot = std::move(root);
  return true;
}

// The caller must hold lock_. The pointer points into registrations_ and is valid only until the
// vector changes.
FrameRequestRegistration* FrameRequestRegistry::FindByName(const std::string& frameName) {
  for (auto& registration : registrations_) {
    if (registration.frameName == frameName) return &registration;
  }
  return nullptr;
}

bool FrameRequestRegistry::Setup(const FrameRequestRegistration& registration) {
  core::CriticalSectionHolder hold(lock_);
  for (const auto& existing : registrations_) {
    if (existing.frameName == registration.frameName || existing.frameId == registration.frameId) {
      QLOG(ERROR) << "Attempted to setup frame request handling for a frame that has an id and name "
                     "matching an existing frame.";
      return false;
    }
  }
  FrameRequestRegistration copy = registration;
  // Every registration starts stopped, whatever the caller passed.
  copy.started = false;
  // An empty root is allowed and stays empty, so SetStarted refuses to start until Modify gives a
  // root.
  if (!copy.localRoot.empty() && !SetLocalRoot(registration.localRoot, &copy)) return false;
  registrations_.push_back(std::move(copy));
  return true;
}

bool FrameRequestRegistry::Modify(const std::string& frameName, const std::string& localRoot) {
  core::CriticalSectionHolder hold(lock_);
  FrameRequestRegistration* registration = FindByName(frameName);
  // A refused folder leaves the previous root in place.
  return registration && SetLocalRoot(localRoot, registration);
}

bool FrameRequestRegistry::SetStarted(const std::string& frameName, bool started) {
  core::CriticalSectionHolder hold(lock_);
  FrameRequestRegistration* registration = FindByName(frameName);
  if (!registration) return false;
  // A registration cannot start without a root, and stopping is accepted either way.
  if (started && registration->localRoot.empty()) return false;
  registration->started = started;
  return true;
}

bool FrameRequestRegistry::Remove(const std::string& frameName) {
  core::CriticalSectionHolder hold(lock_);
  auto it = std::find_if(registrations_.begin(), registrations_.end(),
                         [&](const FrameRequestRegistration& r) { return r.frameName == frameName; });
  if (it == registrations_.end()) return false;
  registrations_.erase(it);
  return true;
}

void FrameRequestRegistry::AdoptDocumentAddress(int64_t frameId, const std::string& documentUrl) {
  // Only http and https documents can supply a base.
  if (documentUrl.rfind("http://", 0) != 0 && documentUrl.rfind("https://", 0) != 0) return;
  core::CriticalSectionHolder hold(lock_);
  for (auto& registration : registrations_) {
    if (registration.frameId != frameId) continue;
    // Only an empty base is filled. The search stops at the first matching id, which Setup makes
    // unique.
    if (registration.urlBase.empty()) registration.urlBase = MakeUrlBase(documentUrl);
    return;
  }
}

void FrameRequestRegistry::Clear() {
  core::CriticalSectionHolder hold(lock_);
  registrations_.clear();
}

std::optional<FrameRequestRegistration> FrameRequestRegistry::FindByFrameId(int64_t frameId) const {
  core::CriticalSectionHolder hold(lock_);
  for (const auto& registration : registrations_) {
    // The registration is returned by value, which makes a copy taken while the lock is held.
    if (registration.frameId == frameId) return registration;
  }
  return std::nullopt;
}

size_t FrameRequestRegistry::Count() const {
  core::CriticalSectionHolder hold(lock_);
  return registrations_.size();
}

}  // namespace quorl_authoring_tool_shell::cef_objects
