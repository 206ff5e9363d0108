// What a save, copy, zip, unzip or delete may never do to the user's files:
// lose them, write what the user may not write, change a file's identity, or
// leave a half-done result. Permission cases run the code as an ordinary user
// (nobody) in a forked child, since root ignores file modes.
#include <fcntl.h>
#include <minizip/zip.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <grp.h>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <iostream>
#include <map>

#include "shell/core/file_replace.h"
#include "tests/unit/file_io/file_io_test_support.h"

namespace quorl_authoring_tool_shell {
namespace {

using namespace testing_support;
using file_io::ArchiveEntry;
using file_io::ContentPiece;
using file_io::FileContent;
namespace fs = std::filesystem;

// The test process chowns files to this id and to 0, which needs root.
constexpr uid_t kNobody = 65534;
constexpr gid_t kNoGroup = 65534;

// Runs body in a forked child as nobody; its result (0-255) is the child's
// exit status, -1 when the child did not end normally.
int RunAsNobody(const std::function<int()>& body) {
  // The child gets a copy of the parent's memory, including objects the body captures by
  // reference; only the exit status comes back, so results must fit 0 to 255.
  pid_t pid = fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    alarm(60);  // a hung child ends itself, so the wait below ends too
    // Groups and gid change before the uid, since after setuid the process may no longer change
    // them.
    if (setgroups(0, nullptr) != 0 || setgid(kNoGroup) != 0 || setuid(kNobody) != 0) _exit(255);
    // _exit skips the parent's exit handlers and buffered output in the child.
    _exit(body());
  }
  int status = 0;
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

// A folder everyone may use, like /tmp (sticky, 01777), removed at the end.
class SharedFolder {
 public:
  SharedFolder() {
    char pattern[] = "/tmp/file_safety_XXXXXX";
    if (mkdtemp(pattern)) path_ = pattern;
    // mkdtemp gives 0700; 01777 lets nobody create files, while the sticky bit keeps others from
    // removing files they do not own.
    chmod(path_.c_str(), 01777);
  }
  ~SharedFolder() {
    std::error_code error;
    for (auto it = fs::recursive_directory_iterator(path_, error); it != fs::recursive_directory_iterator();
         it.increment(error)) {
      if (it->is_directory(error) && !it->is_symlink(error)) chmod(it->path().c_str(), 0700);
    }
    fs::remove_all(path_, error);
  }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

struct stat Stat(const std::string& path) {
  struct stat info{};
  // EXPECT rather than ASSERT, since ASSERT cannot be used in a function that returns a value; a
  // failed stat yields zeros.
  EXPECT_EQ(stat(path.c_str(), &info), 0) << path;
  return info;
}

std::string FileAt(const std::string& path, const std::string& content, uid_t owner, mode_t mode) {
  WriteBytes(path, content);
  // Root's files get group 0, every other owner the group kNoGroup.
  EXPECT_EQ(chown(path.c_str(), owner, owner == 0 ? 0 : kNoGroup), 0);
  EXPECT_EQ(chmod(path.c_str(), mode), 0);
  return path;
}

// Only an own, singly linked file in a writable folder may get a new inode; in every other saved
// case the file is written in place, keeping its owner and its other names. The bits returned by
// the child are 1 for writable, 2 for saved, 4 for copied.
TEST(FileSafetyTest, SaveAndCopyAsAnOrdinaryUserRespectPermissionsAndIdentity) {
  struct Case {
    std::string label;
    uid_t owner;
    mode_t mode;
    bool ownFolderReadOnly;  // the file lies in nobody's folder of mode 0555
    bool hardLinked;
    bool saved;    // the save (and the copy over it) succeeds
    bool inPlace;  // the file stays the same file (same inode)
  } cases[] = {
      {"read-only own file", kNobody, 0444, false, false, false, true},
      {"foreign file", 0, 0644, false, false, false, true},
      {"foreign file everyone may write", 0, 0666, false, false, true, true},
      {"own file in a read-only folder", kNobody, 0644, true, false, true, true},
      {"own hard-linked file", kNobody, 0644, false, true, true, true},
      {"own file", kNobody, 0640, false, false, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // A fresh shared folder per case keeps one case's files out of the next.
    SharedFolder shared;
    std::string folder = shared.path();
    if (c.ownFolderReadOnly) {
      folder = shared / "mine";
      ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
      ASSERT_EQ(chown(folder.c_str(), kNobody, kNoGroup), 0);
    }
    const std::string target = FileAt(folder + "/doc.html", "old", c.owner, c.mode);
    // The source gets the owner read bit so nobody can read it in every case.
    const std::string source = FileAt(shared / "source.html", "new", kNobody, c.mode | 0400);
    if (c.hardLinked) {
      ASSERT_EQ(link(target.c_str(), (shared / "other-name.html").c_str()), 0);
    }
    if (c.ownFolderReadOnly) {
      // The folder loses its write bit only after the file was created inside it.
      ASSERT_EQ(chmod(folder.c_str(), 0555), 0);
    }
    const struct stat before = Stat(target);
    // Held open, so the old file's inode number cannot be reused meanwhile.
    const int original = open(target.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(original, 0);
    const std::vector<std::string> namesBefore = ListNames(folder);

    ManagerPtr io = MakeManager();
    // The body runs as nobody in the child, using the manager made in the parent.
    int result = RunAsNobody([&] {
      bool writable = io->IsFileWritable(target);
      bool saved = io->SaveFile(target, "new");
      bool copied = io->CopyFile(source, target, true);
      return (writable ? 1 : 0) | (saved ? 2 : 0) | (copied ? 4 : 0);
    });
    ASSERT_GE(result, 0);
    EXPECT_EQ((result & 1) != 0, c.saved) << "writable and save must agree";
    EXPECT_EQ((result & 2) != 0, c.saved);
    EXPECT_EQ((result & 4) != 0, c.saved);
    const struct stat after = Stat(target);
    EXPECT_EQ(ReadBytes(target), c.saved ? "new" : "old");
    EXPECT_EQ(after.st_uid, before.st_uid);
    EXPECT_EQ(after.st_mode & 07777, before.st_mode & 07777);
    // Whether the inode stayed the same is exactly the case's inPlace value.
    EXPECT_EQ(after.st_ino == before.st_ino, c.inPlace);
    EXPECT_EQ(ListNames(folder), namesBefore) << "no temporary file is left";
    if (c.hardLinked) {
      EXPECT_EQ(ReadBytes(shared / "other-name.html"), "new");
      // The link count of 2 shows the other name still shares the file.
      EXPECT_EQ(after.st_nlink, 2u);
    }
    close(original);
  }
}

TEST(FileSafetyTest, ReplacementKeepsOwnerModeAndExtendedAttributes) {
  SharedFolder shared;
  const std::string target = FileAt(shared / "doc.html", "old", kNobody, 0640);
  const char value[] = "kept";
  ASSERT_EQ(setxattr(target.c_str(), "user.note", value, sizeof value, 0), 0);
  // An access control list that lets the user nobody read, in the kernel's
  // own format (version 2; entries of tag, permissions, id).
  struct AclEntry {
    uint16_t tag, permissions;
    uint32_t id;
  };
  const uint32_t header = 2;
  const AclEntry acl[] = {{0x01, 6, 0xFFFFFFFF}, {0x02, 4, kNobody}, {0x04, 4, 0xFFFFFFFF},
                          {0x10, 4, 0xFFFFFFFF}, {0x20, 0, 0xFFFFFFFF}};
  std::string aclBytes(reinterpret_cast<const char*>(&header), sizeof header);
  aclBytes.append(reinterpret_cast<const char*>(acl), sizeof acl);
  // hasAcl is false where the file system refuses the list; the list check is then skipped and a
  // note printed.
  const bool hasAcl =
      setxattr(target.c_str(), "system.posix_acl_access", aclBytes.data(), aclBytes.size(), 0) == 0;
  ManagerPtr io = MakeManager();
  const std::string source = FileAt(shared / "src.html", "copied", 0, 0600);
  struct Step {
    std::string label;
    std::function<bool()> run;
    std::string content;
    mode_t mode;
  } steps[] = {
      {"save", [&] { return io->SaveFile(target, "saved"); }, "saved", 0640},
      {"copy", [&] { return io->CopyFile(source, target, true); }, "copied", 0600},  // a copy takes the source's mode
  };
  // The steps run in order on the same target: the save first, then the copy.
  for (const Step& step : steps) {
    SCOPED_TRACE(step.label);
    ASSERT_TRUE(step.run());
    const struct stat after = Stat(target);
    EXPECT_EQ(ReadBytes(target), step.content);
    // Although the copy's source belongs to root, owner and group stay those of the target.
    EXPECT_EQ(after.st_uid, kNobody);
    EXPECT_EQ(after.st_gid, kNoGroup);
    EXPECT_EQ(after.st_mode & 07777, step.mode);
    char read[16] = {};
    // sizeof value counts the terminating NUL, so the stored value is 5 bytes.
    EXPECT_EQ(getxattr(target.c_str(), "user.note", read, sizeof read), static_cast<ssize_t>(sizeof value));
    EXPECT_STREQ(read, value);
    // The list is compared only after the save, which keeps the mode 0640.
    if (hasAcl && step.label == "save") {
      std::string kept(aclBytes.size() + 16, '\0');
      ssize_t length = getxattr(target.c_str(), "system.posix_acl_access", kept.data(), kept.size());
      ASSERT_GE(length, 0);
      kept.resize(static_cast<size_t>(length));
      EXPECT_EQ(kept, aclBytes) << "the access control list is kept";
    }
  }
  if (!hasAcl) std::cout << "[ note ] this file system keeps no access control lists; checked without\n";
}

TEST(FileSafetyTest, StreamedContentIsWrittenPieceByPiece) {
  TempFolder folder;
  // 3 × 1024 × 1024 = 3145728 bytes, given to the save as a file piece.
  const std::string large = RandomBytes(3 * 1024 * 1024, 7);
  WriteBytes(folder / "body.part", large);
  auto bytes = [](const std::string& text) {
    ContentPiece piece;
    piece.bytes = text;
    return piece;
  };
  auto file = [](const std::string& path) {
    ContentPiece piece;
    piece.fromFile = true;
    piece.filePath = path;
    return piece;
  };
  struct Case {
    std::string label;
    FileContent content;
    bool ok;
    std::string expected;
  } cases[] = {
      {"bytes, file, bytes", {bytes("<"), file(folder / "body.part"), bytes(">")}, true, "<" + large + ">"},
      {"empty", {}, true, ""},
      {"missing file piece", {bytes("x"), file(folder / "gone.part")}, false, "old"},
      {"folder as file piece", {file(folder.path())}, false, "old"},
  };
  ManagerPtr io = MakeManager();
  // n gives every case its own saved and created file names.
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const std::string saved = folder / ("saved" + std::to_string(n) + ".html");
    const std::string created = folder / ("created" + std::to_string(n++) + ".html");
    WriteBytes(saved, "old");
    EXPECT_EQ(io->SaveFileContent(saved, c.content), c.ok);
    // EXPECT_TRUE of a comparison avoids printing both multi-megabyte strings when they differ.
    EXPECT_TRUE(ReadBytes(saved) == c.expected);
    EXPECT_EQ(io->CreateFileWithContent(created, c.content), c.ok);
    // A failed create leaves no file at all; a successful one must exist.
    EXPECT_EQ(Exists(created), c.ok) << "a failed create leaves nothing";
    if (c.ok) {
      EXPECT_TRUE(ReadBytes(created) == c.expected);
    }
  }
  // saved0.html exists from the first case, so creating it is refused.
  EXPECT_FALSE(io->CreateFileWithContent(folder / "saved0.html", {bytes("never")}));
  EXPECT_EQ(ReadBytes(folder / "body.part"), large) << "the body file is only read";
}

ArchiveEntry Entry(int type, const std::string& value, const std::string& name) {
  ArchiveEntry entry;
  entry.sourceType = type;
  (type == file_io::kFileSource ? entry.sourcePath : entry.data) = value;
  entry.destinationName = name;
  return entry;
}

// The entries of the archive at path, name to content.
std::map<std::string, std::string> ArchiveContent(const std::string& path) {
  TempFolder out;
  file_io::UnzipResult result;
  ManagerPtr io = MakeManager();
  // Extraction goes into a temporary folder; the map keys each extracted name to its bytes, and
  // comparing maps ignores entry order.
  EXPECT_TRUE(io->UnZipFile(path, out.path(), &result)) << path;
  std::map<std::string, std::string> content;
  for (const std::string& name : result.extracted) content[name] = ReadBytes(out / name);
  return content;
}

TEST(FileSafetyTest, ZipNeverDestroysWhatItWritesOver) {
  TempFolder folder;
  ASSERT_EQ(mkfifo((folder / "pipe").c_str(), 0600), 0);  // passes the checks, cannot be archived
  const std::string document = "<html>the only copy</html>";
  struct Case {
    std::string label;
    mode_t targetMode;
    bool pipeEntry;
    bool ok;
  } cases[] = {
      {"onto its own source", 0644, false, true},
      {"failing onto an existing file", 0644, true, false},
      {"onto a read-only file", 0444, false, false},
  };
  ManagerPtr io = MakeManager();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const std::string target = folder / "doc.html";
    WriteBytes(target, document);
    chmod(target.c_str(), c.targetMode);
    std::vector<ArchiveEntry> entries = {Entry(file_io::kFileSource, target, "doc.html"),
                                         Entry(file_io::kStringSource, "extra", "extra.txt")};
    if (c.pipeEntry) entries.push_back(Entry(file_io::kFileSource, folder / "pipe", "pipe"));
    uint64_t raw = 0, zipped = 0;
    // raw and zipped receive sizes; zipped must equal the archive's size on disk.
    EXPECT_EQ(io->ZipFiles(entries, target, &raw, &zipped), c.ok);
    if (c.ok) {
      EXPECT_EQ(zipped, fs::file_size(target));
      EXPECT_EQ(ArchiveContent(target),
                (std::map<std::string, std::string>{{"doc.html", document}, {"extra.txt", "extra"}}));
    } else {
      EXPECT_EQ(ReadBytes(target), document);
      // A failed zip leaves the document's content and its mode as they were.
      EXPECT_EQ(PermissionBits(target), c.targetMode);
    }
    // Only the two prepared names remain, so no temporary archive is left beside the target.
    EXPECT_EQ(ListNames(folder.path()), (std::vector<std::string>{"doc.html", "pipe"}));
    // Back to 0644 so the next case's WriteBytes can write the target.
    chmod(target.c_str(), 0644);
  }
}

TEST(FileSafetyTest, AFileWrittenInPlaceIsUntouchedWhenItsNewContentFails) {
  // A hard-linked file is written in place; whatever fails on the way must
  // not leave it half overwritten.
  TempFolder folder;
  ASSERT_EQ(mkfifo((folder / "pipe").c_str(), 0600), 0);  // cannot be read as content
  const std::string document = "<html>linked</html>";
  const std::string target = folder / "doc.html";
  WriteBytes(target, document);
  ASSERT_EQ(link(target.c_str(), (folder / "alias.html").c_str()), 0);
  ContentPiece head;
  head.bytes = "new head";
  ContentPiece unreadable;
  unreadable.fromFile = true;
  unreadable.filePath = folder / "pipe";
  ManagerPtr io = MakeManager();
  uint64_t raw = 0, zipped = 0;
  struct Case {
    std::string label;
    std::function<bool()> run;
    bool ok;
  } cases[] = {
      {"save with an unreadable piece", [&] { return io->SaveFileContent(target, {head, unreadable}); }, false},
      {"failing zip", [&] {
         return io->ZipFiles({Entry(file_io::kStringSource, "x", "x"), Entry(file_io::kFileSource, folder / "pipe", "p")},
                             target, &raw, &zipped);
       }, false},
      {"zip onto its own source", [&] {
         return io->ZipFiles({Entry(file_io::kFileSource, target, "doc.html")}, target, &raw, &zipped);
       }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(c.run(), c.ok);
    // After every step the file still has both names, so it was never replaced by a new inode.
    EXPECT_EQ(Stat(target).st_nlink, 2u);
    if (!c.ok) {
      EXPECT_EQ(ReadBytes(target), document);
    }
  }
  // alias.html is the same file, so it holds the archive that the last case zipped from the
  // document.
  EXPECT_EQ(ArchiveContent(folder / "alias.html"), (std::map<std::string, std::string>{{"doc.html", document}}));
}

// An archive of count small entries whose central directory claims each is
// 4 GB large, as a hostile archive could.
void WriteArchiveClaimingHugeEntries(const std::string& path, int count) {
  // A valid archive of count one-byte entries, made with minizip.
  zipFile zip = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
  ASSERT_NE(zip, nullptr);
  for (int i = 0; i < count; ++i) {
    zip_fileinfo info{};
    std::string name = "e" + std::to_string(i);
    ASSERT_EQ(zipOpenNewFileInZip(zip, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, 6), ZIP_OK);
    ASSERT_EQ(zipWriteInFileInZip(zip, "x", 1), ZIP_OK);
    ASSERT_EQ(zipCloseFileInZip(zip), ZIP_OK);
  }
  ASSERT_EQ(zipClose(zip, nullptr), ZIP_OK);
  std::string bytes = ReadBytes(path);
  // The zip format's central directory header signature; its uncompressed size field lies 24 bytes
  // after it.
  const std::string signature("PK\x01\x02", 4);
  // Searching again from at + 4 steps past the signature just found.
  for (size_t at = bytes.find(signature); at != std::string::npos; at = bytes.find(signature, at + 4)) {
    // 0xFFFFFFF0 is 4294967280 bytes per entry; 100 entries claim 429496728000 bytes, the figure
    // in the expected log line.
    const uint32_t claimed = 0xFFFFFFF0u;
    std::memcpy(&bytes[at + 24], &claimed, 4);  // uncompressed size (little-endian host)
  }
  WriteBytes(path, bytes);
}

TEST(FileSafetyTest, UnzipRefusesAnArchiveLargerThanTheFreeSpaceBeforeWriting) {
  TempFolder folder;
  const std::string archive = folder / "huge.zip";
  WriteArchiveClaimingHugeEntries(archive, 100);  // 400 GB claimed
  fs::create_directory(folder / "out");
  LogCapture log;
  ManagerPtr io = MakeManager();
  file_io::UnzipResult result;
  // The refusal comes before any write: the output folder and the extracted list stay empty.
  EXPECT_FALSE(io->UnZipFile(archive, folder / "out", &result));
  EXPECT_TRUE(ListNames(folder / "out").empty());
  EXPECT_TRUE(result.extracted.empty());
  EXPECT_TRUE(HasEntry(log, 'E', "UnZipFile failure: the entries need 429496728000 bytes, more than the free space of " +
                                     folder / "out"));
}

TEST(FileSafetyTest, FailedFolderCopyOverAnExistingFolderKeepsIt) {
  TempFolder folder;
  WriteBytes(folder / "source/a.txt", "new");
  // The pipe makes the copy fail after a.txt could already have been copied.
  ASSERT_EQ(mkfifo((folder / "source/pipe").c_str(), 0600), 0);  // cannot be copied
  WriteBytes(folder / "dest/old.txt", "keep me");
  ManagerPtr io = MakeManager();
  // The failed copy keeps dest's old content, leaves no staging folder beside it and trashes
  // nothing.
  EXPECT_FALSE(io->CopyDirectory(folder / "source", folder / "dest", true));
  EXPECT_EQ(ReadBytes(folder / "dest/old.txt"), "keep me");
  EXPECT_EQ(ListNames(folder.path()), (std::vector<std::string>{"dest", "source"}));
  EXPECT_FALSE(Exists(SandboxFolder() + "/data/Trash/files/dest")) << "not trashed for a failed copy";

  ASSERT_EQ(unlink((folder / "source/pipe").c_str()), 0);
  // Without the pipe the copy succeeds; dest then holds only a.txt and no extra folder is left
  // beside it.
  EXPECT_TRUE(io->CopyDirectory(folder / "source", folder / "dest", true));
  EXPECT_EQ(ListNames(folder / "dest"), (std::vector<std::string>{"a.txt"}));
  EXPECT_EQ(ListNames(folder.path()), (std::vector<std::string>{"dest", "source"}));
}

TEST(FileSafetyTest, PermanentDeleteRefusesTheRootAndTheHomeFolder) {
  // The root case runs jailed in a folder of its own: if the guard ever
  // failed, only that folder's content would go.
  TempFolder jail;
  // The canary shows whether anything inside the jail was deleted.
  WriteBytes(jail / "canary.txt", "alive");
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    alarm(60);
    // chroot needs root; chdir("/") puts the working folder inside the jail. A setup failure exits
    // with 2, which the parent counts as a failure.
    if (chroot(jail.path().c_str()) != 0 || chdir("/") != 0) _exit(2);
    ManagerPtr io = MakeManager();
    // Any call that succeeds makes the child exit with 1; 0 means all three were refused.
    bool deleted = io->DeleteDirectory("/", false) || io->DeleteDirectory("/.", false) || io->DeleteFile("/", false);
    _exit(deleted ? 1 : 0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(ReadBytes(jail / "canary.txt"), "alive");

  const std::string home = SandboxFolder() + "/home";
  WriteBytes(home + "/keep.txt", "mine");
  ManagerPtr io = MakeManager();
  // Three spellings of the sandbox's HOME folder, with and without a trailing slash and through
  // "..".
  for (const std::string& path : {home, home + "/", home + "/../home"}) {
    EXPECT_FALSE(io->DeleteDirectory(path, false)) << path;
    // Both values of the second argument must refuse the home folder.
    EXPECT_FALSE(io->DeleteDirectory(path, true)) << path;
  }
  EXPECT_EQ(ReadBytes(home + "/keep.txt"), "mine");
}

}  // namespace
}  // namespace quorl_authoring_tool_shell
