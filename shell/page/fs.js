// The file-access API: kestroDesktop.fs.
(function () {
  "use strict";
  var desktop = window.kestroDesktop;
  if (window !== window.top || !desktop || !desktop.core) return;
  var invoke = desktop.core.invoke;
  var arrayFrom = Array.from;
  var StringCtor = String;
  function call(command, args) { return invoke("plugin:fs|" + command, args); }
  // Bytes travel as a list of numbers; text as it is.
  function bytes(data) { return typeof data === "string" ? data : arrayFrom(data || []); }
  function onPath(command) {
    return function (path, options) { return call(command, { path: path, options: options || {} }); };
  }
  function onResource(command) {
    return function (rid, value) { return call(command, { rid: rid, len: value }); };
  }

  function open(path, options) {
    return call("open", { path: path, options: options || {} }).then(function (rid) {
      return Object.freeze({
        rid: rid,
        write: function (data) { return call("write", { rid: rid, data: bytes(data) }); },
        read: function (len) { return call("read", { rid: rid, len: len }); },
        close: function () { return invoke("plugin:resources|close", { rid: rid }); }
      });
    });
  }

  Object.defineProperty(desktop, "fs", {
    enumerable: true,
    value: Object.freeze({
      open: open,
      create: onPath("create"),
      exists: onPath("exists"),
      lstat: onPath("lstat"),
      mkdir: onPath("mkdir"),
      readDir: onPath("read_dir"),
      readFile: onPath("read_file"),
      readTextFile: onPath("read_text_file"),
      readTextFileLines: onPath("read_text_file_lines"),
      remove: onPath("remove"),
      size: onPath("size"),
      stat: onPath("stat"),
      truncate: function (path, len, options) {
        return call("truncate", { path: path, len: len, options: options || {} });
      },
      copyFile: function (fromPath, toPath, options) {
        return call("copy_file", { fromPath: fromPath, toPath: toPath, options: options || {} });
      },
      rename: function (oldPath, newPath, options) {
        return call("rename", { oldPath: oldPath, newPath: newPath, options: options || {} });
      },
      writeFile: function (path, data, options) {
        return call("write_file", { path: path, data: bytes(data), options: options || {} });
      },
      writeTextFile: function (path, text, options) {
        return call("write_text_file", { path: path, data: StringCtor(text), options: options || {} });
      },
      read: onResource("read"),
      ftruncate: onResource("ftruncate"),
      fstat: function (rid) { return call("fstat", { rid: rid }); },
      seek: function (rid, offset, whence) {
        return call("seek", { rid: rid, offset: offset, whence: whence });
      },
      write: function (rid, data) { return call("write", { rid: rid, data: bytes(data) }); },
      close: function (rid) { return invoke("plugin:resources|close", { rid: rid }); },
      watch: function (paths, options) { return call("watch", { paths: paths, options: options || {} }); },
      unwatch: function (rid) { return call("unwatch", { rid: rid }); }
    })
  });
})();
