/*
 * Loads the signal-processing module on demand, hands out its entry point and unloads it when the
 * user count falls back to zero.
 */
#include "develop/compactraw/CZrSigProcModule.h"

#include "framework/base/ZrErrorCodes.h"
#include "zrwin/windows.h"

namespace {
HMODULE g_module = nullptr;
SigProcEntry g_entry = nullptr;
long g_users = 0;

void Unload() {
  if (g_module) FreeLibrary(g_module);
  g_module = nullptr;
  g_entry = nullptr;
}
}  // namespace

void CZrSigProcModule::AddUser() { ++g_users; }

void CZrSigProcModule::RemoveUser() {
  if (g_users > 0 && --g_users == 0) Unload();
}

IPlavexError* CZrSigProcModule::GetEntry(SigProcEntry* entry, long source) {
  *entry = nullptr;
  if (!g_module) {
    g_module = LoadLibraryA(SIGPROC_MODULE_NAME);
    if (!g_module) return PLAVEX_NEW(source, 0, zrerr::kNotAvailable);
    g_entry = reinterpret_cast<SigProcEntry>(GetProcAddress(g_module, SIGPROC_ENTRY_NAME));
    if (!g_entry) {
      // Clearing the handle lets the next call try the load again; otherwise it would skip this
      // block and hand out a null entry as a success.
      Unload();
      return PLAVEX_NEW(source, 0, zrerr::kNotAvailable);
    }
  }
  *entry = g_entry;
  return nullptr;
}

bool CZrSigProcModule::IsLoaded() { return g_module != nullptr; }

long CZrSigProcModule::GetUserCount() { return g_users; }
