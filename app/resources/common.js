// What every page of the program shares.

var CHK_DTYPE_FLASH = 1;
var CHK_DTYPE_QT = 2;
var CHK_DTYPE_RM = 4;
var CHK_DTYPE_WM = 8;
var CHK_SELF = 16;

// Sends a command such as "|FormatCheck,1,5,0|" to the program: the address that navigating to
// it would reach (the page's folder, then the command with its blanks written as %20), through
// the channel that also carries window.external, so that commands and calls stay in order.
function SendCommand(command) {
  var base = location.href.replace(/[?#].*$/, '');
  base = base.substring(0, base.lastIndexOf('/') + 1);
  window.webkit.messageHandlers.quorvane.postMessage(['command', base + String(command).replace(/ /g, '%20')]);
}

// The bandwidth that the user chose: the field's text when it is not empty, else the list's
// value. null, after the message, when the field holds no whole number from 1 to 2000000.
function ReadBandwidth(quiet) {
  var field = document.getElementById('bandwidth');
  var text = field.value;
  if (text === '') return parseInt(document.getElementById('bandlist').value, 10);
  if (!/^[0-9]+$/.test(text) || parseInt(text, 10) < 1 || parseInt(text, 10) > 2000000) {
    if (!quiet) window.external.CustomMsgBox('Bandwidth must be an integer value in range from 1 to 2000000', 16);
    return null;
  }
  return parseInt(text, 10);
}

function SetImage(id, name) {
  document.getElementById(id).src = name;
}

// On a screen of scale 2 each of the program's images is shown from its NAME@2x bitmap at its
// scale-1 size, so that it stays sharp and the page keeps its layout: images through srcset,
// image buttons (which have none) sized first from their scale-1 image.
function SharpImage(el) {
  var src = el.getAttribute('src');
  if (!src || !/^[A-Za-z0-9_.-]+\.(gif|png)$/.test(src)) return;
  var sharp = src.replace(/\.(gif|png)$/, '@2x.$1');
  if (el.tagName === 'IMG') {
    el.setAttribute('srcset', sharp + ' 2x');
    return;
  }
  var plain = new Image();
  plain.onload = function () {
    if (el.getAttribute('src') !== src) return;
    el.style.width = plain.naturalWidth + 'px';
    el.style.height = plain.naturalHeight + 'px';
    el.setAttribute('src', sharp);
  };
  plain.src = src;
}

if (window.devicePixelRatio >= 2) {
  // Every image the page has, and every one the program or the page adds or changes later.
  new MutationObserver(function (changes) {
    changes.forEach(function (change) {
      if (change.type === 'attributes') {
        SharpImage(change.target);
        return;
      }
      change.addedNodes.forEach(function (node) {
        if (node.nodeType !== 1) return;
        if (node.matches('img, input[type=image]')) SharpImage(node);
        node.querySelectorAll('img, input[type=image]').forEach(SharpImage);
      });
    });
  }).observe(document.documentElement, {subtree: true, childList: true, attributes: true, attributeFilter: ['src']});
}
