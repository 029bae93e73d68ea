// The six forms of an application. Each shows its screen, lets the applicant
// fill in its fields, appends its section to Application_File and returns.
#pragma once

namespace appgen {

void Personal_Info_Form();
void Musician_Form();
void Artist_Form();
void Coder_Form();
void Other_Form();
void Essay_Form();

}  // namespace appgen
