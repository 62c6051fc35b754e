// The commands on the whole diary that take the user's choices first: export and import as text,
// merge of another data file, and the hand-over of the diary to and from another PC. Each closes the
// open entries itself (saving what was modified) before it shows anything.
#pragma once

class CMarluneApp;

void ExportCommand(CMarluneApp& app);
void ImportCommand(CMarluneApp& app);
void MergeCommand(CMarluneApp& app);
// 本にする: a period as a PDF book or a folder of web pages.
void BookCommand(CMarluneApp& app);
void HandOverCommand(CMarluneApp& app);
// Ends the program after a successful take-over; on any other outcome the program goes on with its
// own, unchanged data file.
void TakeOverCommand(CMarluneApp& app);

// How long the work runs before the progress window shows (the tests show it at once).
void SetProgressDelayForTesting(int milliseconds);
