// Process entry: the toolkit's application factory checks its build options
// against the program's and creates the application object.
#include "app/App.h"

wxIMPLEMENT_APP(bxFirmwareUpdateApp);
