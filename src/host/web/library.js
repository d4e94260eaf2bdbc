// The page's changes to Emscripten's runtime library.
mergeInto(LibraryManager.library, {
  // The web host stores each file after its completed save (atomic_file's listener), so
  // fsync has nothing to wait for; a save itself stays synchronous, so that the last
  // saves of a closing tab are complete in memory when the page keeps them (page.js).
  fd_sync: function (fd) {
    return 0;
  },
});
