// The add dialog's page: the form is checked here and handed to the program as AddProvider.
function OnAddClicked() {
  var form = CheckFormValid(document.getElementById('prov_name'), document.getElementById('DNS'),
                            null, null, null, null, null, null, null, null, null, null);
  if (form !== '') SendCommand('|AddProvider,' + form);
  return false;
}

// The page's controls; the name field has the focus from the start.
document.addEventListener('DOMContentLoaded', function () {
  document.getElementById('prov_name').focus();
  OnClick('btn_add', function () { return OnAddClicked(); });
  OnClick('btn_cancel', function () { window.external.OnButtonClick('btn_cancel'); return false; });
});
