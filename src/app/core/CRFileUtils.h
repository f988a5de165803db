#pragma once

#include <optional>
#include <string>

#include "platform/base/Error.h"

// The application's file places: the package, Documents, Caches and the hidden
// "Private Documents" folder under Library. Paths inside a place are "<folder>/<name>", joined
// blindly. Stateless.
class CRFileUtils {
  public:
    static constexpr const char* kHiddenFolderName = "Private Documents";
    static constexpr const char* kErrorDomain = "CRFileUtils";
    static constexpr const char* kDataExistsIsFile = ".data exists, and is a file";
    static constexpr const char* kFailedCreatingDirectory = "Failed creating directory";

    // Library/"Private Documents", created on first use. Fails (no path) when a file stands
    // there or the folder cannot be made.
    static base::Result<std::string> applicationHiddenDocumentsDirectory();
    static std::string applicationHiddenDocumentsPath(const std::string& name);
    static bool addSkipBackupAttributeToItemAtURL(const std::string& path);

    static std::string cachesDirectory();
    static std::string cachesPath(const std::string& name);
    static std::string documentsDirectory();
    static std::string documentPath(const std::string& name);
    static std::string resourcesDirectory();
    static std::string resourcePath(const std::string& name);
    // The package path when a file is there, else the Documents path when one is there.
    static std::optional<std::string> resourceOrDocumentPath(const std::string& name);
    // The path with the package folder and the separator after it removed.
    static std::string trimResourcePath(const std::string& path);
    // The first "<n>.<extension>" not present in the folder.
    static std::string generateFilenameInDirectory(const std::string& folder,
                                                   const std::string& extension);
    static bool fileExistsAtPath(const std::string& path);
    static bool removeFileAtPath(const std::string& path);
    static bool createDirectoryInDocumentsDirectory(const std::string& name);
    // The last two components of a path.
    static std::string pathShortName(const std::string& path);
};
