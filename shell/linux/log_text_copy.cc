/*
 * Rebuilds each char16_t from a pair of bytes, low byte first, and writes the UTF-8 result through
 * QSaveFile, so the target changes only on commit. Any failure to open, read or write returns
 * false.
 */
#include "shell/linux/log_text_copy.h"

#include <QFile>
#include <QSaveFile>
#include <QString>

namespace quorl_authoring_tool_shell {

bool WriteUtf8CopyOfLog(const std::string& logPath, const std::string& textPath) {
  QFile log(QString::fromStdString(logPath));
  if (!log.open(QIODevice::ReadOnly)) return false;
  QByteArray bytes = log.readAll();
  if (log.error() != QFile::NoError) return false;
  if (bytes.startsWith("\xff\xfe")) bytes.remove(0, 2);
  if (bytes.size() % 2 != 0) bytes.chop(1);
  std::u16string units(static_cast<size_t>(bytes.size() / 2), u'\0');
  for (size_t i = 0; i < units.size(); ++i) {
    // For example, bytes 0x41 0x00 give unit 0x0041, 'A'.
    units[i] = static_cast<char16_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                     (static_cast<unsigned char>(bytes[2 * i + 1]) << 8));
  }
  QSaveFile text(QString::fromStdString(textPath));
  if (!text.open(QIODevice::WriteOnly)) return false;
  const QByteArray utf8 = QString::fromUtf16(units.data(), static_cast<qsizetype>(units.size())).toUtf8();
  // commit runs only after a complete write; otherwise the target file keeps its earlier contents.
  return text.write(utf8) == utf8.size() && text.commit();
}

}  // namespace quorl_authoring_tool_shell
