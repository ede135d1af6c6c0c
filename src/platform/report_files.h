#pragma once
// Where job reports lie: the folder Reports of the data folder, one file per run.
// The agents write and purge them, the manager shows and deletes them; a report's
// name comes from the catalogue, which more users can write than the folder.
#include <string>

// <data folder>/Reports/ (not created here).
std::string reports_folder();

// The report file a catalogue row names. Only the name's last part counts, so a
// row can never point outside the report folder; empty for a name without one
// ("", ".", "..", a name ending in a slash).
std::string report_file_path(const std::string& filename);

// Creates the new, empty report file "<name><stamp>.log" in `folder`, or
// "<name><stamp> (2).log", "(3)" ... when that name is taken: exclusively, so two
// runs that began in the same second each keep a report of their own. `name` is cut
// (never inside a UTF-8 letter) where the file name would outgrow the file
// system's limit. Its path; the first name when none could be created, so that the
// save reports why.
std::string create_report_file(const std::string& folder, const std::string& name, const std::string& stamp);
