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
