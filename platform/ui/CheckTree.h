// The tree grid (rows with check boxes, in columns) and the report list.
#pragma once

#include <QTreeWidget>

namespace platform::ui {

// A tree whose rows carry check states. A locked row shows its box but
// refuses every change of its state, by the user or by code.
class CheckTree : public QTreeWidget {
public:
  explicit CheckTree(QWidget* parent = nullptr);

  // A new row under parent (null: top level) with the texts and check state.
  QTreeWidgetItem* AddRow(QTreeWidgetItem* parent, const QStringList& texts, Qt::CheckState state,
                          bool locked = false);
  static void SetLocked(QTreeWidgetItem* item, bool locked);
  static bool IsLocked(const QTreeWidgetItem* item);

private:
  void OnItemChanged(QTreeWidgetItem* item, int column);
};

// A flat list in report mode: rows of texts in columns, whole rows selected.
class ReportList : public QTreeWidget {
public:
  explicit ReportList(QWidget* parent = nullptr);
  QTreeWidgetItem* AddRow(const QStringList& texts);
};

} // namespace platform::ui
