/*
 * Positions dialog pages owned elsewhere inside a rectangle of a parent window and detaches them
 * at destruction, so that deleting the parent later does not delete them.
 */
#include "tools/lumavika_wizard/ui/SubFormCollection.h"

CSubFormCollection::~CSubFormCollection() {
  for (platform::ui::DialogBase* page : forms) {
    if (page == nullptr) continue;
    page->hide();
    page->setParent(nullptr);
  }
}

bool CSubFormCollection::Create(platform::ui::DialogBase* page, int /*templateId*/, QWidget* parent) {
  if (page == nullptr) return false;
  forms.push_back(page);
  page->CreateChild(parent);
  QPoint topLeft = area.topLeft();
  if (centre) {
    // An area at x 100 that is 400 wide puts a page 100 wide at 100 + 150 = 250.
    topLeft.rx() += (area.width() - page->width()) / 2;
    topLeft.ry() += (area.height() - page->height()) / 2;
  }
  page->move(topLeft);
  return true;
}

int CSubFormCollection::IndexOf(const platform::ui::DialogBase* page) const {
  for (int i = 0; i < Count(); ++i) {
    if (forms[i] == page) return i;
  }
  return -1;
}
