// The bridge transport: the only script that can post to the native message handler.
//
// Injected by the desktop backend into the private script world "kestro-bridge", top frame only,
// at document start. Page code (and every sub-frame) runs in other worlds and cannot see the
// handler, this script's variables or the key. Calls arrive as "kestro-bridge:call" events on the
// top document from the page API; each is posted with the page's key and the top document's
// address, and the answer goes back as a "kestro-bridge:reply" event.
//
// Native code sets a fresh key for every committed top-level document through
// window.__kestroBridgeKey (or __kestroPendingBridgeKey when it gets here before this script);
// calls made before that wait for it.
(function () {
  "use strict";
  if (window !== window.top) return;
  var handlers = window.webkit && window.webkit.messageHandlers;
  var handler = handlers && handlers.kestro;
  if (!handler) return;

  var CALL_EVENT = "kestro-bridge:call";
  var REPLY_EVENT = "kestro-bridge:reply";
  var doc = document;
  var key = typeof window.__kestroPendingBridgeKey === "string" ? window.__kestroPendingBridgeKey
                                                                : null;
  var waiting = [];

  function reply(id, ok, value) {
    doc.dispatchEvent(new CustomEvent(REPLY_EVENT, { detail: { id: id, ok: ok, value: value } }));
  }

  // Native code rejects with the answer as JSON text; anything else is WebKit's own failure.
  function rejection(error) {
    var text = error && typeof error.message === "string" ? error.message : String(error);
    try {
      return JSON.parse(text);
    } catch (ignored) {
      return text;
    }
  }

  function post(id, body) {
    var sent;
    try {
      sent = handler.postMessage({ key: key, href: location.href, body: body });
    } catch (error) {
      reply(id, false, String(error));
      return;
    }
    sent.then(function (value) { reply(id, true, value); },
              function (error) { reply(id, false, rejection(error)); });
  }

  window.__kestroBridgeKey = function (next) {
    if (typeof next !== "string" || next === "") return;
    key = next;
    var queued = waiting;
    waiting = [];
    for (var i = 0; i < queued.length; i++) post(queued[i][0], queued[i][1]);
  };

  doc.addEventListener(CALL_EVENT, function (e) {
    if (e.target !== doc) return;
    var call = e.detail;
    if (!call || typeof call.id !== "number" || typeof call.body !== "string") return;
    e.preventDefault();  // tells the page API that the call was taken
    if (key === null) waiting.push([call.id, call.body]);
    else post(call.id, call.body);
  });
})();
