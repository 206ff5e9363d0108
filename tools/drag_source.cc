// A desktop drag source for the end-to-end tests: a small window at the given
// place that, when pressed, drags the given files (as file URLs, the way file
// managers do) with the desktop's drag-and-drop. Prints "dragging" when the
// drag has begun and "dropped <action>" or "refused" when it ends; exit code 0
// when the files were dropped, 3 otherwise.
//
//   quorl-drag-source <x> <y> <file>...
#include <QApplication>
#include <QDrag>
#include <QMimeData>
#include <QMouseEvent>
#include <QUrl>
#include <QWidget>

#include <cstdio>
#include <cstdlib>

namespace {

class DragSource : public QWidget {
 public:
  explicit DragSource(QList<QUrl> urls) : urls_(std::move(urls)) {}

 protected:
  void mousePressEvent(QMouseEvent* event) override {
    if (event->button() != Qt::LeftButton) return;
    auto* data = new QMimeData;
    data->setUrls(urls_);
    auto* drag = new QDrag(this);
    drag->setMimeData(data);
    std::printf("dragging\n");
    std::fflush(stdout);
    const Qt::DropAction action = drag->exec(Qt::CopyAction | Qt::LinkAction, Qt::CopyAction);
    std::printf(action == Qt::IgnoreAction ? "refused\n" : "dropped %s\n",
                action == Qt::CopyAction ? "copy" : action == Qt::LinkAction ? "link" : "other");
    std::fflush(stdout);
    QApplication::exit(action == Qt::IgnoreAction ? 3 : 0);
  }

 private:
  QList<QUrl> urls_;
};

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  const QStringList args = QApplication::arguments();
  if (args.size() < 4) {
    std::fprintf(stderr, "usage: quorl-drag-source <x> <y> <file>...\n");
    return 2;
  }
  QList<QUrl> urls;
  for (qsizetype i = 3; i < args.size(); ++i) urls.append(QUrl::fromLocalFile(args[i]));
  DragSource source(urls);
  source.setWindowTitle(QStringLiteral("drag source"));
  source.setGeometry(args[1].toInt(), args[2].toInt(), 120, 80);
  source.show();
  return app.exec();
}
