// The JSON document behind the preference store, kept in one file.
//
// Reading never creates or changes anything. Updating takes an advisory lock
// on "<file>.lock" (so concurrent writers in any process are serialised),
// re-reads the file under it, applies the change and replaces the file
// atomically (temporary file in the same folder, fsync, rename). A file that
// does not hold a preference document is never overwritten: the next update
// renames it to "<file>.corrupt-<time>" and starts from an empty document.
// Only regular files are read (a FIFO or device at the path is refused without
// blocking). A lock another process keeps is waited for briefly; the change is
// then kept in this process (its readers see it) and written by a background
// retry once the lock is free, with a last try when the process ends.
#ifndef QUORL_SHELL_LINUX_PREFERENCE_FILE_H_
#define QUORL_SHELL_LINUX_PREFERENCE_FILE_H_

#include <json/value.h>

#include <functional>
#include <string>

namespace quorl_authoring_tool_shell::preferences {

class PreferenceFile {
 public:
  explicit PreferenceFile(std::string path);

  const std::string& path() const { return path_; }

  // The document: an object of sections, each an object of values. A missing
  // file is an empty document. False when the file cannot be read or does not
  // hold such a document (logged once per file state).
  bool Load(Json::Value* root) const;

  // Applies `change` to the current document and stores the result. `change`
  // returns false to abandon the update. False (and one log line) when the
  // file cannot be locked, read or written; the file is then left as it was.
  // A change that waits for a busy lock counts as made.
  using Change = std::function<bool(Json::Value* root)>;
  bool Update(const Change& change) const;

 private:
  std::string path_;
};

}  // namespace quorl_authoring_tool_shell::preferences

#endif  // QUORL_SHELL_LINUX_PREFERENCE_FILE_H_
