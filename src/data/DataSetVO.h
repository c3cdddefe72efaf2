#pragma once
// Where one data-set loading run finds its files: the region, the stored copy on the device and the
// server addresses. Formed at the start of every run by DataSetLoadingController::GetNewDataSetVO().

#include <string>

struct DataSetVO {
  std::string UserRegion;
  std::string ConfigFileName;  // "<region>.json"
  std::string JsonLocalPath;   // "<persistent>/<region>/<region>.json"; later a file:// address or the fallback path
  std::string FolderURL;       // "<base><version>/DataSets/<region>"
  std::string JsonUrl;         // "<FolderURL>/<ConfigFileName>"
};
