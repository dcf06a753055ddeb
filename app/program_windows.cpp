/*
 * Builds the program's windows around one table image and link, gives the main window pointers to
 * the dialogs it opens, and passes the link worker to the main, loader and records windows.
 */
#include "program_windows.h"

// Members start in their declaration order, so main exists before port reads main.SettingsStore().
ProgramWindows::ProgramWindows(rq30::TableImage& image, rq30::Link& link)
    : main(image, link),
      port(main.SettingsStore(), link),
      ident(image, link),
      editor(image, link),
      records(image, link),
      chartSettings(&main.Chart()),
      loader(image, link, editor) {
  Tvtq45::Windows windows;
  windows.port = &port;
  windows.about = &about;
  windows.ident = &ident;
  windows.editor = &editor;
  windows.records = &records;
  windows.chartSettings = &chartSettings;
  windows.recordingRate = &recordingRate;
  windows.loader = &loader;
  main.SetWindows(windows);
}

void ProgramWindows::SetWorker(rq30::LinkWorker* worker) {
  main.SetWorker(worker);
  loader.SetWorker(worker);
  records.SetWorker(worker);
}
