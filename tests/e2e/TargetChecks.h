// What the end-to-end tests read back from a target: its package database
// (whole? which packages installed?) and the installed files.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "tests/e2e/UpdateCatalogue.h"

struct TargetDatabase {
  bool exists = false;
  bool whole = false;                      // opens and passes the integrity check
  std::map<std::string, int> statusByName; // 4 installed
  std::map<std::string, int> statusByNameAndVersion;  // "name/version"
};

TargetDatabase ReadTargetDatabase(const std::string& path);

// The file's path below the product folder on the PC side.
std::string InstalledPath(const std::string& productFolder, const CatalogueFile& file);

// Whether every file of the package is in the product folder with its MD5.
bool AllFilesInPlace(const std::string& productFolder, const CataloguePackage& package);
// Whether none of the package's files is in the product folder.
bool NoFileInPlace(const std::string& productFolder, const CataloguePackage& package);
// Whether the file's owner may not write it (read-only on the target).
bool IsReadOnly(const std::string& path);
// Every plain file below the folder, as paths relative to it ('/'), sorted.
std::vector<std::string> FilesBelow(const std::string& folder);
// Every file below the product folder that the target's database there does
// not account for. Accounted for: the database and "package.dat" (also
// under the names they are written with before they take their place), the
// files of every package it calls installed, and the files of a package it
// calls being changed that its record says may be on the target (the next
// run removes those).
std::vector<std::string> UnaccountedFiles(const std::string& productFolder);
