// Brush retouch on the two views.
#include "foundation/BrivelGlobals.h"
#include "imaging/ui/ImageView.h"
#include "workbench/ui/BrivelBasis_Form.h"

void TBrivelBasis_Form::switchRetuscheControls() {
    View_Links->setPanWithLeftButton(!gflag_retusche);
    View_Rechts->setPanWithLeftButton(!gflag_retusche);
}
