#include "shell/cef_objects/shell_configuration.h"

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlerror.h>
#include <libxml/xmlversion.h>

#include <algorithm>
#include <climits>
#include <memory>
#include <mutex>

#include "shell/core/logging.h"

namespace quorl_authoring_tool_shell::cef_objects {
namespace {

constexpr char kTopLevelTag[] = "QuorlConfig";
constexpr char kUrlSpecTag[] = "UrlSpec";
constexpr char kFallbackUrlTag[] = "FallbackUrl";
constexpr char kUrlTag[] = "Url";
constexpr char kVersionTag[] = "Version";
constexpr char kOldestShellVersionTag[] = "OldestShellVersion";
constexpr char kNewestShellVersionTag[] = "NewestShellVersion";
constexpr char kReleaseChannel[] = "release";

// First error the parser reports while reading one document on this thread.
struct ParseErrorCapture {
  bool seen = false;
  std::string text;
};
thread_local ParseErrorCapture* g_errorCapture = nullptr;

#if LIBXML_VERSION >= 21200
void CaptureParseError(void*, const xmlError* error) {
#else
void CaptureParseError(void*, xmlErrorPtr error) {
#endif
  if (g_errorCapture == nullptr || g_errorCapture->seen || error == nullptr) return;
  if (error->level != XML_ERR_ERROR && error->level != XML_ERR_FATAL) return;
  g_errorCapture->seen = true;
  std::string text = error->message != nullptr ? error->message : "XML parse error";
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.pop_back();
  if (error->line > 0) text += " at line " + std::to_string(error->line);
  g_errorCapture->text = text;
}

struct DocumentDeleter {
  void operator()(xmlDoc* doc) const { xmlFreeDoc(doc); }
};
struct ParserContextDeleter {
  void operator()(xmlParserCtxt* context) const { xmlFreeParserCtxt(context); }
};
using DocumentPtr = std::unique_ptr<xmlDoc, DocumentDeleter>;

// Reads the document; on failure `error` receives the parser's own error text.
DocumentPtr ReadDocument(std::string_view text, std::string* error) {
  static std::once_flag initialized;
  std::call_once(initialized, [] { xmlInitParser(); });
  if (text.size() > static_cast<std::size_t>(INT_MAX)) {
    *error = "Document too large";
    return nullptr;
  }
  std::unique_ptr<xmlParserCtxt, ParserContextDeleter> context(xmlNewParserCtxt());
  if (!context || context->sax == nullptr) {
    *error = "Out of memory";
    return nullptr;
  }
  context->sax->serror = CaptureParseError;
  ParseErrorCapture capture;
  g_errorCapture = &capture;
  // No network, no parser output of its own; entities are not substituted, so
  // neither external files nor entity expansion reach the values.
  DocumentPtr doc(xmlCtxtReadMemory(context.get(), text.data(), static_cast<int>(text.size()), "dummy", nullptr,
                                    XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
  g_errorCapture = nullptr;
  if (doc && context->wellFormed && !capture.seen) return doc;
  *error = capture.seen ? capture.text : std::string("Document is not well-formed");
  return nullptr;
}

// The element's name as written, with its namespace prefix.
std::string ElementName(const xmlNode* node) {
  std::string name = reinterpret_cast<const char*>(node->name);
  if (node->ns != nullptr && node->ns->prefix != nullptr) {
    name = std::string(reinterpret_cast<const char*>(node->ns->prefix)) + ":" + name;
  }
  return name;
}

// The element's own text (text and CDATA children), without surrounding white space.
std::string ElementValue(const xmlNode* node) {
  std::string value;
  for (const xmlNode* child = node->children; child != nullptr; child = child->next) {
    if ((child->type == XML_TEXT_NODE || child->type == XML_CDATA_SECTION_NODE) && child->content != nullptr) {
      value += reinterpret_cast<const char*>(child->content);
    }
  }
  constexpr char kWhiteSpace[] = " \t\r\n";
  std::size_t first = value.find_first_not_of(kWhiteSpace);
  if (first == std::string::npos) return std::string();
  std::size_t last = value.find_last_not_of(kWhiteSpace);
  return value.substr(first, last - first + 1);
}

std::vector<const xmlNode*> ChildElements(const xmlNode* node) {
  std::vector<const xmlNode*> children;
  for (const xmlNode* child = node->children; child != nullptr; child = child->next) {
    if (child->type == XML_ELEMENT_NODE) children.push_back(child);
  }
  return children;
}

std::string ToLowerAscii(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

std::string ChildPrefix(std::size_t position, const char* tag) {
  return std::string("Child ") + std::to_string(position) + " of " + kTopLevelTag + " (" + tag;
}

bool ParseUrlSpec(const xmlNode* node, std::size_t position, ShellConfigurationContents* contents) {
  const std::string prefix = ChildPrefix(position, kUrlSpecTag);
  std::string url;
  std::string oldestText;
  std::string newestText;
  bool releaseSeen = false;
  for (const xmlNode* child : ChildElements(node)) {
    const std::string name = ElementName(child);
    if (name == kUrlTag) {
      url = ElementValue(child);
    } else if (name == kOldestShellVersionTag || name == kNewestShellVersionTag) {
      std::string value = ElementValue(child);
      if (!value.empty()) (name == kOldestShellVersionTag ? oldestText : newestText) = value;
    } else if (name == kVersionTag) {
      std::string channel = ToLowerAscii(ElementValue(child));
      if (channel != kReleaseChannel) {
        contents->message += "[Warning] " + prefix + ") has " + "unrecognized webapp version '" + channel + "';" +
                             "skipping this entry.";
        return true;
      }
      releaseSeen = true;
    } else {
      contents->message += "[Warning] " + prefix + ") has child with " + "unexpected name '" + name + "'";
    }
  }
  if (url.empty() || oldestText.empty() || !releaseSeen) {
    contents->message += prefix + ") needs to have all of the " + "following children: " + kUrlTag + ", " +
                         kVersionTag + ", and " + kOldestShellVersionTag;
    return false;
  }
  ShellRelease release;
  release.url = url;
  release.oldestShellVersion = core::VersionIdentifier(oldestText);
  if (!release.oldestShellVersion.IsValid()) {
    contents->message += prefix + ") uses invalid version id " + oldestText;
    return false;
  }
  if (!newestText.empty()) {
    core::VersionIdentifier newest(newestText);
    if (!newest.IsValid()) {
      contents->message += prefix + ") uses invalid version id " + newestText;
      return false;
    }
    if (newest < release.oldestShellVersion) {
      contents->message += prefix + ") has an invalid version id " + "range " + oldestText + " to " + newestText;
      return false;
    }
    release.newestShellVersion = newest;
  }
  contents->releases.push_back(std::move(release));
  return true;
}

bool ParseFallbackUrl(const xmlNode* node, std::size_t position, ShellConfigurationContents* contents) {
  const std::string prefix = ChildPrefix(position, kFallbackUrlTag);
  for (const xmlNode* child : ChildElements(node)) {
    const std::string name = ElementName(child);
    if (name == kUrlTag) {
      contents->fallbackUrl = ElementValue(child);
    } else {
      contents->message += "[Warning] " + prefix + ") has child " + "with unexpected name '" + name + "'";
    }
  }
  if (contents->fallbackUrl.empty()) {
    contents->message += prefix + ")" + " needs to " + "specify a URL.";
    return false;
  }
  return true;
}

// Every release but the newest needs an upper bound, and ranges may touch but
// not overlap.
bool CheckReleaseRanges(ShellConfigurationContents* contents) {
  const std::vector<ShellRelease>& releases = contents->releases;
  for (std::size_t i = 0; i < releases.size(); ++i) {
    if (i + 1 < releases.size() && !releases[i].newestShellVersion) {
      contents->message += "The release at " + releases[i].url +
                           " has no upper version bound, but is not the most recent release";
      return false;
    }
    if (i > 0 && releases[i].oldestShellVersion < *releases[i - 1].newestShellVersion) {
      contents->message += std::string("There is overlap between the version intervals for ") + "release urls " +
                           releases[i - 1].url + " and " + releases[i].url;
      return false;
    }
  }
  return true;
}

bool Matches(const ShellRelease& release, const core::VersionIdentifier& version) {
  if (!(version >= release.oldestShellVersion)) return false;
  return !release.newestShellVersion || version <= *release.newestShellVersion;
}

}  // namespace

bool ShellConfiguration::Parse(std::string_view configuration, ShellConfigurationContents* contents) {
  if (contents == nullptr) return false;
  *contents = ShellConfigurationContents();
  std::string readError;
  DocumentPtr doc = ReadDocument(configuration, &readError);
  if (!doc) {
    contents->message = readError;
    return false;
  }
  const xmlNode* top = xmlDocGetRootElement(doc.get());
  if (top == nullptr || ElementName(top) != kTopLevelTag) {
    contents->message += std::string("Top-level tag must be ") + kTopLevelTag;
    return false;
  }
  std::vector<const xmlNode*> children = ChildElements(top);
  for (std::size_t i = 0; i < children.size(); ++i) {
    const std::string name = ElementName(children[i]);
    if (name == kUrlSpecTag) {
      if (!ParseUrlSpec(children[i], i, contents)) return false;
    } else if (name == kFallbackUrlTag) {
      if (!ParseFallbackUrl(children[i], i, contents)) return false;
    } else {
      contents->message += "[Warning] Child " + std::to_string(i) + " of " + kTopLevelTag +
                           " has unexpected name '" + name + "'";
    }
  }
  if (contents->releases.empty()) {
    contents->message += "At least one UrlSpec for a release must be provided.";
    return false;
  }
  std::stable_sort(contents->releases.begin(), contents->releases.end(),
                   [](const ShellRelease& a, const ShellRelease& b) {
                     return a.oldestShellVersion < b.oldestShellVersion;
                   });
  return CheckReleaseRanges(contents);
}

std::string ShellConfiguration::SelectUrl(std::string_view configuration, std::string_view shellVersion) {
  core::VersionIdentifier version(shellVersion);
  if (!version.IsValid()) {
    QLOG(ERROR) << "Invalid shell version string detected " << shellVersion;
    return std::string();
  }
  ShellConfigurationContents contents;
  if (!Parse(configuration, &contents)) {
    QLOG(ERROR) << "Error parsing config XML: " << contents.message;
    return contents.fallbackUrl;
  }
  const std::vector<ShellRelease>& releases = contents.releases;
  for (std::size_t i = releases.size(); i-- > 0;) {
    if (Matches(releases[i], version)) return releases[i].url;
  }
  return contents.fallbackUrl;
}

}  // namespace quorl_authoring_tool_shell::cef_objects
