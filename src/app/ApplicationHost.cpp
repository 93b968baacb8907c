/*
 * Derives the default K+ folder from the executable's path; hosts may override it.
 */
#include "app/ApplicationHost.h"

#include "platform/FileSearch.h"

std::string TApplicationHost::KPlusFolder() const { return platform::FolderOf(ExeName()); }
