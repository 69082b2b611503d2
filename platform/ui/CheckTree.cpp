#include "platform/ui/CheckTree.h"

namespace platform::ui {

namespace {
// Item data: the lock flag and the state the locked row keeps.
constexpr int kLockedRole = Qt::UserRole + 100;
constexpr int kKeptStateRole = Qt::UserRole + 101;
} // namespace

CheckTree::CheckTree(QWidget* parent) : QTreeWidget(parent) {
  setRootIsDecorated(true);
  connect(this, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item, int column) {
    OnItemChanged(item, column);
  });
}

QTreeWidgetItem* CheckTree::AddRow(QTreeWidgetItem* parent, const QStringList& texts, Qt::CheckState state,
                                   bool locked) {
  auto* item = parent != nullptr ? new QTreeWidgetItem(parent, texts) : new QTreeWidgetItem(this, texts);
  item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
  item->setCheckState(0, state);
  SetLocked(item, locked);
  return item;
}

void CheckTree::SetLocked(QTreeWidgetItem* item, bool locked) {
  if (item == nullptr) return;
  item->setData(0, kKeptStateRole, static_cast<int>(item->checkState(0)));
  item->setData(0, kLockedRole, locked);
  if (locked) {
    item->setFlags(item->flags() & ~Qt::ItemIsUserCheckable);
  } else {
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
  }
}

bool CheckTree::IsLocked(const QTreeWidgetItem* item) {
  return item != nullptr && item->data(0, kLockedRole).toBool();
}

void CheckTree::OnItemChanged(QTreeWidgetItem* item, int column) {
  if (column != 0 || !IsLocked(item)) return;
  const auto kept = static_cast<Qt::CheckState>(item->data(0, kKeptStateRole).toInt());
  if (item->checkState(0) != kept) item->setCheckState(0, kept);
}

ReportList::ReportList(QWidget* parent) : QTreeWidget(parent) {
  setRootIsDecorated(false);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setAllColumnsShowFocus(true);
}

QTreeWidgetItem* ReportList::AddRow(const QStringList& texts) { return new QTreeWidgetItem(this, texts); }

} // namespace platform::ui
