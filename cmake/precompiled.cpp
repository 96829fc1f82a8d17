// Compiled only to make the precompiled header (cmake/NfuLibrary.cmake).
