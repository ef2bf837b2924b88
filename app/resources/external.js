// Installed before any page script runs: window.external hands every method call to the
// program, through the same ordered channel as the page's commands (SendCommand in common.js).
(function () {
  var channel = window.webkit.messageHandlers.quorvane;
  var external = new Proxy({}, {
    get: function (target, name) {
      if (typeof name !== 'string') return undefined;
      return function () {
        channel.postMessage(['call', name, Array.prototype.slice.call(arguments)]);
      };
    }
  });
  Object.defineProperty(window, 'external', { value: external, writable: false, configurable: false });
})();
