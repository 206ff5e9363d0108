/*
 * Turns the area widget's Qt drag events into the embedded browser's drag-target calls. On enter
 * it collects local file paths, asks the browser host to accept them, and remembers that browser
 * in dragging_. Move, leave and drop then go only to the remembered browser and are ignored when
 * none accepted. Leave and drop clear dragging_, and the filter consumes every drag event it
 * handles.
 */
#include "shell/linux/browser_drop_target.h"

#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QWidget>

#include "shell/framework/browser_host.h"

namespace quorl_authoring_tool_shell {

namespace {

framework::MouseEvent ViewEvent(const QDropEvent* event) {
  framework::MouseEvent view;
  const QPoint at = event->position().toPoint();
  view.x = at.x();
  view.y = at.y();
  const Qt::KeyboardModifiers keys = event->modifiers();
  // Only Shift, Control and Alt carry over; other modifiers are dropped.
  if (keys & Qt::ShiftModifier) view.modifiers |= framework::EVENTFLAG_SHIFT_DOWN;
  if (keys & Qt::ControlModifier) view.modifiers |= framework::EVENTFLAG_CONTROL_DOWN;
  if (keys & Qt::AltModifier) view.modifiers |= framework::EVENTFLAG_ALT_DOWN;
  return view;
}

framework::DragOperationsMask AllowedOperations(const QDropEvent* event) {
  uint32_t mask = framework::DRAG_OPERATION_NONE;
  const Qt::DropActions actions = event->possibleActions();
  if (actions & Qt::CopyAction) mask |= framework::DRAG_OPERATION_COPY;
  if (actions & Qt::LinkAction) mask |= framework::DRAG_OPERATION_LINK;
  if (actions & Qt::MoveAction) mask |= framework::DRAG_OPERATION_MOVE;
  return static_cast<framework::DragOperationsMask>(mask);
}

// The page takes a copy of what it is given, whatever else the source offers.
void AcceptAsCopy(QDropEvent* event) {
  // Uses the source's proposed action when copy is not among the possible actions.
  event->setDropAction(event->possibleActions() & Qt::CopyAction ? Qt::CopyAction : event->proposedAction());
  event->accept();
}

}  // namespace

std::vector<std::string> DraggedFiles(const QMimeData* data) {
  std::vector<std::string> files;
  if (!data || !data->hasUrls()) return files;
  for (const QUrl& url : data->urls()) {
    // Non-file URLs such as web links are skipped, so dragging only links gives an empty list, and
    // the enter is refused.
    if (!url.isLocalFile()) continue;
    const QString path = url.toLocalFile();
    if (!path.isEmpty()) files.push_back(path.toStdString());
  }
  return files;
}

BrowserDropTarget::BrowserDropTarget(QWidget* area, std::function<framework::RefPtr<framework::Browser>()> browser)
    : QObject(area), browser_(std::move(browser)) {
  area->setAcceptDrops(true);
  area->installEventFilter(this);
}

bool BrowserDropTarget::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::DragEnter: {
      auto* enter = static_cast<QDragEnterEvent*>(event);
      // Clears any earlier drag's browser first, so after a refused enter, move and drop are
      // ignored.
      dragging_ = nullptr;
      const std::vector<std::string> files = DraggedFiles(enter->mimeData());
      framework::RefPtr<framework::Browser> browser = browser_ ? browser_() : nullptr;
      if (files.empty() || !browser) {
        enter->ignore();
        return true;
      }
      framework::RefPtr<framework::DragData> data = framework::DragData::Create();
      for (const std::string& file : files) data->AddFile(file);
      // The browser's drag handling decides; on a refusal the event is ignored, and Qt treats the
      // area as not accepting this drag.
      if (!browser->GetHost()->DragTargetDragEnter(data, ViewEvent(enter), AllowedOperations(enter))) {
        enter->ignore();
        return true;
      }
      dragging_ = browser;
      AcceptAsCopy(enter);
      return true;
    }
    case QEvent::DragMove: {
      auto* move = static_cast<QDragMoveEvent*>(event);
      if (!dragging_) {
        move->ignore();
        return true;
      }
      // The browser's answer to the move is not used; the event is accepted as a copy each time.
      dragging_->GetHost()->DragTargetDragOver(ViewEvent(move), AllowedOperations(move));
      AcceptAsCopy(move);
      return true;
    }
    case QEvent::DragLeave:
      if (dragging_) dragging_->GetHost()->DragTargetDragLeave();
      dragging_ = nullptr;
      return true;
    case QEvent::Drop: {
      auto* drop = static_cast<QDropEvent*>(event);
      if (!dragging_) {
        drop->ignore();
        return true;
      }
      dragging_->GetHost()->DragTargetDrop(ViewEvent(drop));
      // Cleared so a later move without a new enter is ignored.
      dragging_ = nullptr;
      AcceptAsCopy(drop);
      return true;
    }
    default:
      // Events other than drag events go to the default filter.
      return QObject::eventFilter(watched, event);
  }
}

}  // namespace quorl_authoring_tool_shell
