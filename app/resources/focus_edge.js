// Gives the keyboard's focus to the page's first field, or its last, as Tab (or Shift+Tab) does
// coming into the page from outside it: the window runs this when the focus comes back to the
// page from the frame's buttons. A page with no field keeps the focus as a whole.
var FocusEdge = (function () {
  var KINDS = 'a[href], area[href], button, input, select, textarea, iframe, summary, [tabindex], [contenteditable]';

  function isStop(e) {
    if (e.tabIndex < 0 || e.matches(':disabled') || e.closest('[inert]')) return false;
    if (e.type === 'hidden' || e.getClientRects().length === 0) return false;
    if (getComputedStyle(e).visibility !== 'visible') return false;
    // Of a group of radio buttons, Tab stops at the chosen one, or at the first when none is.
    if (e.type === 'radio' && e.name && !e.checked) {
      var group = Array.prototype.slice.call(
          document.querySelectorAll('input[type="radio"][name="' + CSS.escape(e.name) + '"]'));
      return !group.some(function (r) { return r.checked; }) && group[0] === e;
    }
    return true;
  }

  // In the order Tab takes: positive tab indexes first, by index, then the rest as they stand.
  function stops() {
    var all = Array.prototype.filter.call(document.querySelectorAll(KINDS), isStop);
    var ordered = all.filter(function (e) { return e.tabIndex > 0; });
    ordered.sort(function (a, b) { return a.tabIndex - b.tabIndex; });
    return ordered.concat(all.filter(function (e) { return e.tabIndex === 0; }));
  }

  return {
    enter: function (forward) {
      var list = stops();
      if (list.length > 0) list[forward ? 0 : list.length - 1].focus();
    }
  };
})();
