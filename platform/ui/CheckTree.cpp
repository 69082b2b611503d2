/*
 * Extends QTreeWidget into a tree with check marks and a flat report list. What a row needs is
 * kept in its item's data under private roles, so the static queries need only the item. A mark
 * changed by the user arrives through itemChanged in OnItemChanged, which compares it with the
 * last accepted mark, undoes a refused change, clears the other radio rows of the group and then
 * calls the handler. Marks set by the tree's own methods change under a CodeChange scope, which
 * keeps them from the handler.
 */
#include "platform/ui/CheckTree.h"

#include <QPainter>
#include <QProxyStyle>
#include <QStyleOptionViewItem>

namespace platform::ui {

namespace {
// Item data of column 0: whether the row has a mark, its check style, the
// mark the tree last accepted (a refused change goes back to it), its image.
constexpr int kHasMarkRole = Qt::UserRole + 100;
constexpr int kKeptStateRole = Qt::UserRole + 101;
constexpr int kCheckStyleRole = Qt::UserRole + 102;
constexpr int kRowImageRole = Qt::UserRole + 103;

CheckTree::CheckStyle StyleOfIndex(const QModelIndex& index) {
  return static_cast<CheckTree::CheckStyle>(index.data(kCheckStyleRole).toInt());
}
} // namespace

// Marks the tree itself or code changing a mark, so that the change is not
// taken for the user's.
class CheckTree::CodeChange {
public:
  // A count and not a flag, because scopes nest: SetChecked holds one while ClearRadioSiblings
  // opens another, and the end of the inner one must not end the outer.
  explicit CodeChange(CheckTree& tree) : tree_(tree) { ++tree_.codeChanges_; }
  ~CodeChange() { --tree_.codeChanges_; }
  CodeChange(const CodeChange&) = delete;
  CodeChange& operator=(const CodeChange&) = delete;

private:
  CheckTree& tree_;
};

// Draws the mark of a radio row as a radio button and the box of a locked
// row greyed; everything else as the application's style does.
class CheckTree::MarkStyle : public QProxyStyle {
public:
  void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override {
    const auto* item = qstyleoption_cast<const QStyleOptionViewItem*>(option);
    if (element != PE_IndicatorItemViewItemCheck || item == nullptr) {
      QProxyStyle::drawPrimitive(element, option, painter, widget);
      return;
    }
    QStyleOptionViewItem mark(*item);
    switch (StyleOfIndex(item->index)) {
      case CheckStyle::Radio:
        QProxyStyle::drawPrimitive(PE_IndicatorRadioButton, &mark, painter, widget);
        return;
      case CheckStyle::LockedBox:
        mark.state &= ~State_Enabled;
        mark.palette.setCurrentColorGroup(QPalette::Disabled);
        QProxyStyle::drawPrimitive(element, &mark, painter, widget);
        return;
      case CheckStyle::Box:
        break;
    }
    QProxyStyle::drawPrimitive(element, option, painter, widget);
  }
};

CheckTree::CheckTree(QWidget* parent) : QTreeWidget(parent) {
  setRootIsDecorated(true);
  auto* markStyle = new MarkStyle();
  markStyle->setParent(this);  // the widget does not own its style
  setStyle(markStyle);
  connect(this, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item, int column) {
    OnItemChanged(item, column);
  });
}

QTreeWidgetItem* CheckTree::AddRow(QTreeWidgetItem* parent, const QStringList& texts, Qt::CheckState state,
                                   bool locked) {
  const CheckStyle style = locked ? CheckStyle::LockedBox : CheckStyle::Box;
  return AddStyledRow(parent, texts, state == Qt::Checked, &style);
}

QTreeWidgetItem* CheckTree::AddStyledRow(QTreeWidgetItem* parent, const QStringList& texts, bool checked,
                                         const CheckStyle* style) {
  CodeChange change(*this);
  auto* item = new QTreeWidgetItem(texts);
  // The item is filled before it joins the tree, so these writes raise no itemChanged.
  if (style != nullptr) {
    StoreMark(item, checked ? Qt::Checked : Qt::Unchecked);
    item->setData(0, kHasMarkRole, true);
    SetCheckStyle(item, *style);
    item->setCheckState(0, checked ? Qt::Checked : Qt::Unchecked);
  }
  if (parent != nullptr) {
    parent->addChild(item);
  } else {
    addTopLevelItem(item);
  }
  return item;
}

void CheckTree::SetLocked(QTreeWidgetItem* item, bool locked) {
  if (item == nullptr) return;
  // Unlocking touches only a locked row, so an unlocked radio row keeps its style. Locking
  // replaces the radio style, and unlocking then gives a plain box.
  if (locked) {
    SetCheckStyle(item, CheckStyle::LockedBox);
  } else if (GetCheckStyle(item) == CheckStyle::LockedBox) {
    SetCheckStyle(item, CheckStyle::Box);
  }
}

bool CheckTree::IsLocked(const QTreeWidgetItem* item) {
  return item != nullptr && GetCheckStyle(item) == CheckStyle::LockedBox;
}

void CheckTree::SetCheckStyle(QTreeWidgetItem* item, CheckStyle style) {
  if (item == nullptr) return;
  // A row styled for the first time takes its present check state as the accepted mark, the one
  // OnItemChanged goes back to.
  if (!item->data(0, kKeptStateRole).isValid()) item->setData(0, kKeptStateRole, static_cast<int>(item->checkState(0)));
  item->setData(0, kHasMarkRole, true);
  item->setData(0, kCheckStyleRole, static_cast<int>(style));
  if (style == CheckStyle::LockedBox) {
    // Without this flag Qt ignores clicks and the space key on the box; a change by setCheckState
    // still gets through and is undone in OnItemChanged.
    item->setFlags(item->flags() & ~Qt::ItemIsUserCheckable);
  } else {
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
  }
}

CheckTree::CheckStyle CheckTree::GetCheckStyle(const QTreeWidgetItem* item) {
  return item == nullptr ? CheckStyle::Box : static_cast<CheckStyle>(item->data(0, kCheckStyleRole).toInt());
}

bool CheckTree::HasCheckMark(const QTreeWidgetItem* item) {
  return item != nullptr && item->data(0, kHasMarkRole).toBool();
}

bool CheckTree::IsChecked(const QTreeWidgetItem* item) {
  return HasCheckMark(item) && item->checkState(0) == Qt::Checked;
}

void CheckTree::StoreMark(QTreeWidgetItem* item, Qt::CheckState state) {
  item->setData(0, kKeptStateRole, static_cast<int>(state));
}

void CheckTree::SetChecked(QTreeWidgetItem* item, bool checked) {
  if (!HasCheckMark(item)) return;
  CodeChange change(*this);
  const Qt::CheckState state = checked ? Qt::Checked : Qt::Unchecked;
  // Stored first, so that the itemChanged raised by setCheckState finds both marks equal and
  // returns at once.
  StoreMark(item, state);
  item->setCheckState(0, state);
  if (checked && GetCheckStyle(item) == CheckStyle::Radio) {
    std::vector<QTreeWidgetItem*> cleared;
    ClearRadioSiblings(item, cleared);
  }
}

// Unmarks the other radio rows under the same parent, or at the top level when there is none, and
// adds them to cleared so that the caller can report them. Rows of other styles in between are
// left alone and do not split the group.
void CheckTree::ClearRadioSiblings(QTreeWidgetItem* item, std::vector<QTreeWidgetItem*>& cleared) {
  CodeChange change(*this);
  QTreeWidgetItem* parent = item->parent();
  const int count = parent != nullptr ? parent->childCount() : topLevelItemCount();
  for (int i = 0; i < count; ++i) {
    QTreeWidgetItem* sibling = parent != nullptr ? parent->child(i) : topLevelItem(i);
    if (sibling == item || GetCheckStyle(sibling) != CheckStyle::Radio || !IsChecked(sibling)) continue;
    StoreMark(sibling, Qt::Unchecked);
    sibling->setCheckState(0, Qt::Unchecked);
    cleared.push_back(sibling);
  }
}

void CheckTree::OnItemChanged(QTreeWidgetItem* item, int column) {
  if (column != 0 || !HasCheckMark(item)) return;
  const Qt::CheckState state = item->checkState(0);
  const auto kept = static_cast<Qt::CheckState>(item->data(0, kKeptStateRole).toInt());
  if (state == kept) return;  // a text or an image changed, or a refused change went back
  // A mark changed by code is accepted as it is, with no lock or radio rule applied.
  if (codeChanges_ > 0) {
    StoreMark(item, state);
    return;
  }
  const CheckStyle style = GetCheckStyle(item);
  if (style == CheckStyle::LockedBox || (style == CheckStyle::Radio && state != Qt::Checked)) {
    CodeChange change(*this);
    // Setting the mark back raises itemChanged again, which ends at the comparison above. For
    // example, a click on a marked radio row brings Unchecked while kept is Checked, so Checked is
    // set again and the handler hears nothing.
    item->setCheckState(0, kept);
    return;
  }
  StoreMark(item, state);
  std::vector<QTreeWidgetItem*> cleared;
  if (style == CheckStyle::Radio) ClearRadioSiblings(item, cleared);
  if (!checkHandler_) return;
  // The whole group has its final marks before the first call. The handler hears of the changed
  // row first, then of the rows that lost their mark, so it must not delete those rows.
  checkHandler_(item);
  for (QTreeWidgetItem* sibling : cleared) checkHandler_(sibling);
}

void CheckTree::SetStateImages(std::vector<QIcon> images) { stateImages_ = std::move(images); }

void CheckTree::SetRowImage(QTreeWidgetItem* item, int index) {
  if (item == nullptr) return;
  // With three images, 0 to 2 show one, while -1 or 3 stores -1 and clears the icon. The row holds
  // its own icon, so a later SetStateImages leaves it as it is.
  const bool shown = index >= 0 && static_cast<size_t>(index) < stateImages_.size();
  item->setData(0, kRowImageRole, shown ? index : -1);
  item->setIcon(0, shown ? stateImages_[static_cast<size_t>(index)] : QIcon());
}

int CheckTree::RowImage(const QTreeWidgetItem* item) {
  if (item == nullptr) return -1;
  const QVariant image = item->data(0, kRowImageRole);
  // An image never set must be caught here, since toInt would turn it into 0, the first image.
  return image.isValid() ? image.toInt() : -1;
}

ReportList::ReportList(QWidget* parent) : QTreeWidget(parent) {
  setRootIsDecorated(false);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setAllColumnsShowFocus(true);
}

// Constructing the item with the list as parent appends it and makes the list its owner.
QTreeWidgetItem* ReportList::AddRow(const QStringList& texts) { return new QTreeWidgetItem(this, texts); }

} // namespace platform::ui
