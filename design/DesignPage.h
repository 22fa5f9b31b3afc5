/* trapeze designer: the page's own files, a fixed table of names read once at start from the
 * page's folder; a request names one of them or gets nothing, so no path a request holds ever
 * reaches the file system. The page's address token is written into its HTML. */
#pragma once
#include <map>
#include <string>

struct PageFile {
  std::string type; /* its Content-Type */
  std::string text;
};

/* Where the page's files are: beside the program in its build, under its prefix's share
 * folder once installed; empty when the program's own place is unknown. */
std::string FindPageFolder();

/* Reads every file of the page's table from `folder`, the token written into index.html;
 * false with `error` naming the file that is missing. */
bool LoadPageFiles(const std::string& folder, const std::string& token, std::map<std::string, PageFile>& files,
                   std::string& error);
