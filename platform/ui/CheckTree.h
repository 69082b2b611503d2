// The tree grid (rows with check boxes, in columns) and the report list.
#pragma once

#include <functional>
#include <vector>

#include <QIcon>
#include <QTreeWidget>

namespace platform::ui {

// A tree whose rows carry check marks in their first column.
//
// Each row has a check style: a plain box, a locked box (drawn greyed; the
// user cannot change it) or a radio mark (rows of the radio style under one
// parent form a group: the user marks one, the others lose their mark, and a
// marked radio row cannot be cleared by a click). A row may also show one of
// the tree's state images before its text.
//
// Changes of a mark are told apart from other changes of a row (its texts,
// its image) and by whom they come: the check handler hears of every change
// the user makes (a click on the box or the space key), after the mark has
// changed, and of nothing else. Code changes a mark through SetChecked, which
// never reaches the handler and is obeyed on a locked row too. A direct
// QTreeWidgetItem::setCheckState counts as the user's.
class CheckTree : public QTreeWidget {
public:
  enum class CheckStyle { Box, LockedBox, Radio };
  using CheckHandler = std::function<void(QTreeWidgetItem* item)>;

  explicit CheckTree(QWidget* parent = nullptr);

  // A new row under parent (null: top level) with the texts and check state.
  QTreeWidgetItem* AddRow(QTreeWidgetItem* parent, const QStringList& texts, Qt::CheckState state,
                          bool locked = false);
  // A new row with that style, or without a check mark at all when style is
  // null (a heading row).
  QTreeWidgetItem* AddStyledRow(QTreeWidgetItem* parent, const QStringList& texts, bool checked,
                                const CheckStyle* style);

  static void SetLocked(QTreeWidgetItem* item, bool locked);
  static bool IsLocked(const QTreeWidgetItem* item);
  static void SetCheckStyle(QTreeWidgetItem* item, CheckStyle style);
  static CheckStyle GetCheckStyle(const QTreeWidgetItem* item);
  static bool HasCheckMark(const QTreeWidgetItem* item);
  static bool IsChecked(const QTreeWidgetItem* item);

  // Called after each change of a mark made by the user.
  void SetCheckHandler(CheckHandler handler) { checkHandler_ = std::move(handler); }
  // Sets the mark by code: the handler is not called; a locked row obeys.
  void SetChecked(QTreeWidgetItem* item, bool checked);

  // The images rows may show; a row's image is an index into this list.
  void SetStateImages(std::vector<QIcon> images);
  // -1 (or any index out of the list) shows no image.
  void SetRowImage(QTreeWidgetItem* item, int index);
  static int RowImage(const QTreeWidgetItem* item);

private:
  class CodeChange;
  class MarkStyle;

  void OnItemChanged(QTreeWidgetItem* item, int column);
  void ClearRadioSiblings(QTreeWidgetItem* item, std::vector<QTreeWidgetItem*>& cleared);
  void StoreMark(QTreeWidgetItem* item, Qt::CheckState state);

  CheckHandler checkHandler_;
  std::vector<QIcon> stateImages_;
  int codeChanges_ = 0;  // > 0 while the tree itself or code changes a mark
};

// A flat list in report mode: rows of texts in columns, whole rows selected.
class ReportList : public QTreeWidget {
public:
  explicit ReportList(QWidget* parent = nullptr);
  QTreeWidgetItem* AddRow(const QStringList& texts);
};

} // namespace platform::ui
