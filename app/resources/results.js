// The results page: a row per tested provider with its three results and a button that opens
// the provider's report.

// A result's word and colour style.
function ResultLook(result) {
  switch (result) {
    case RES_OK: return ['OK', 'textGreen'];
    case RES_FAIL:
    case RES_LFAIL: return ['Failed', 'textRed'];
    case RES_CANCELLED: return ['Cancelled', 'textResYellow'];
    case RES_NOT_PERFORMED: return ['Not performed', 'textResOrange'];
  }
  return ['', ''];
}

function ResultCell(row, words) {
  var cell = row.insertCell(-1);
  cell.className = 'stage';
  var span = document.createElement('span');
  span.textContent = words[0];
  span.className = words[1];
  cell.appendChild(span);
}

// address: given for a further address of a host, shown under its name. atLeast (added last;
// absent from older callers): measured is a lower bound.
function AddResultsRow(name, guid, latency, bandwidth, measured, required, ports, address, atLeast) {
  var table = document.getElementById('TBResults');
  var row = table.insertRow(-1);
  row.setAttribute('data-guid', String(guid));
  row.className = table.rows.length === 1 ? 'row-first' : 'row-middle';
  var nameCell = row.insertCell(-1);
  nameCell.className = 'name';
  nameCell.textContent = CutName(name, 155);
  nameCell.title = String(name);
  ShowRowAddress(nameCell, address);
  ResultCell(row, ResultLook(latency));
  if (bandwidth === RES_OK) {
    // A bound reads "≥ N kbit/s", which fits the column; its title says it in words.
    ResultCell(row, [(atLeast === true ? '\u2265 ' : '') + measured + ' kbit/s',
                     measured === 0 || measured < required ? 'textRed' : 'textGreen']);
    if (atLeast === true) row.cells[row.cells.length - 1].title = 'at least ' + measured + ' kbit/s';
  } else
    ResultCell(row, ResultLook(bandwidth));
  ResultCell(row, ResultLook(ports));
  var details = row.insertCell(-1);
  details.className = 'cancel';
  var button = document.createElement('input');
  button.type = 'image';
  button.src = 'btn_details.gif';
  button.alt = 'Details';
  button.id = 'details_' + guid;
  button.onclick = function () { window.external.ShowReport(guid); };
  details.appendChild(button);
}

// The page's controls.
document.addEventListener('DOMContentLoaded', function () {
  OnClick('btn_view', function () { window.external.OnViewReport(); });
  OnClick('btn_saverep', function () { window.external.OnSaveReport(); });
  OnClick('btn_param', function () { window.external.OnTestParams(); });
});
window.addEventListener('load', function () { SendCommand('|DisplayGeneralResults|'); });
