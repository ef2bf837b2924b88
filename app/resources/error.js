// The error dialog's page: what went wrong, from the error catalogue, the solutions it
// suggests with a page of detail each, and the three answers.

// What the error is about: the provider and its address, and figures; one line each.
function SetErrorSubject(text) { document.getElementById('errSubject').textContent = text; }

function AddSolutions(code, shortText, description, help, prompt) {
  document.getElementById('errTitle').innerHTML = 'Quorvane has encountered an error number ' + code + ':';
  document.getElementById('errShort').innerHTML = shortText;
  document.getElementById('errDetailed').innerHTML = description;
  document.getElementById('btnsHelp').innerHTML = help;
  var list = document.getElementById('solution');
  list.innerHTML = '';
  if (arguments.length <= 4) return;
  document.getElementById('solsPrompt').innerHTML = '<b><i>' + prompt + '</i></b><br><br>';
  for (var i = 5; i < arguments.length; i++) {
    var n = i - 4;
    var entry = document.createElement('div');
    entry.className = 'sol';
    entry.innerHTML = '<b>' + n + '.</b> ' + arguments[i] +
                      '<br><a class="link" href="#" id="more_' + n + '">Tell me more about this...</a>';
    list.appendChild(entry);
    entry.querySelector('a').onclick = (function (k) {
      return function () { window.external.ShowDetails(k); return false; };
    })(n);
  }
}

function SetSolutionDetails(text) {
  var list = document.getElementById('solution');
  list.innerHTML = '<div class="sol">' + text +
                   '</div><a class="link" href="#" id="back">Return to the solutions list...</a>';
  document.getElementById('back').onclick = function () { window.external.ShowSolutions(); return false; };
}

// The three answers; an answer that loses the focus shows its plain picture again.
document.addEventListener('DOMContentLoaded', function () {
  OnClick('btn_restart', function () { window.external.EndDialog(125); });
  OnClick('btn_skipprov', function () { window.external.EndDialog(126); });
  OnClick('btn_continue', function () { window.external.EndDialog(127); });
  document.querySelectorAll('.err-buttons [data-img]').forEach(function (button) {
    button.addEventListener('blur', function () { ButtonLoseCapture(button); });
  });
});
window.addEventListener('load', function () { window.external.OnLoad(); });
