// The page's changes to Emscripten's runtime library.
mergeInto(LibraryManager.library, {
  // With Asyncify, fsync waits for a whole store of the folder to the browser's storage.
  // The web host stores the folder after every completed save anyway (atomic_file's
  // listener); a save itself stays synchronous, so that the last saves of a closing tab
  // are complete in memory when the page keeps them (page.js, pagehide).
  fd_sync: function (fd) {
    return 0;
  },
});
