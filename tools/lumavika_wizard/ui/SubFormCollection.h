// The pages of the main dialog: created as child windows in the page area,
// one of them shown at a time.
#pragma once

#include <QRect>
#include <QVector>

#include "platform/ui/DialogBase.h"

class CSubFormCollection {
public:
  CSubFormCollection() = default;
  // Takes every page's window off the dialog; the page objects stay alive.
  virtual ~CSubFormCollection();
  CSubFormCollection(const CSubFormCollection&) = delete;
  CSubFormCollection& operator=(const CSubFormCollection&) = delete;

  // Appends the page, creates it as a child of parent and moves it into the
  // area keeping its size: to the top-left corner, or centred when `centre`
  // is set. False for a null page.
  bool Create(platform::ui::DialogBase* page, int templateId, QWidget* parent);

  int Count() const { return static_cast<int>(forms.size()); }
  int IndexOf(const platform::ui::DialogBase* page) const;

  QVector<platform::ui::DialogBase*> forms;  // not owned
  int current = -1;
  QRect area;  // in the parent's client coordinates
  bool centre = false;
};
