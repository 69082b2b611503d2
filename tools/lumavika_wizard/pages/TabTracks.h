// The tracks page: a list of tracks with buttons to load tracks from the
// handheld, add track files, remove a track and export the selected track or
// all tracks. Its handlers offer the file and folder choices and show the
// progress controls, but no track is read, listed, converted or written: the
// list stays empty, exporting all tracks reports success and the export to
// the product's own track files reports failure.
#pragma once

#include <QString>

#include "platform/ui/DialogBase.h"

class QTreeWidget;

class TabTracks : public platform::ui::DialogBase {
public:
  static constexpr int kTemplateId = 161;
  static constexpr int kIdList = 1163;
  static constexpr int kIdProgress = 1164;
  static constexpr int kIdProgressText = 1165;
  static constexpr int kIdCount = 1166;
  static constexpr int kIdLoad = 1160;
  static constexpr int kIdAdd = 1161;
  static constexpr int kIdRemove = 1168;
  static constexpr int kIdExportLmt = 1169;
  static constexpr int kIdExportGpx = 1162;
  static constexpr int kIdExportKml = 1170;
  static constexpr int kIdExportAllGpx = 1002;
  static constexpr int kIdExportAllKml = 1167;

  explicit TabTracks(QWidget* parent = nullptr);

  void OnExportGpx();
  void OnExportKml();
  void OnExportLmt();
  void OnExportAllGpx();
  void OnExportAllKml();
  void OnAdd();
  void OnRemove();
  void OnListClick();
  void OnLoadFromDevice();

  QTreeWidget* List() const;
  bool LoadRequested() const { return loadRequested_; }
  // The text of the progress label of the last single export.
  const QString& FileText() const { return fileText_; }

protected:
  bool OnInitDialog() override;
  void OnCommand(int id) override;

private:
  void ShowProgress(bool visible);
  void ExportOne(const char* typeKey, const char* extension);
  void ExportAll(bool gpx);

  bool loadRequested_ = false;
  QString fileText_;
};
