// The "Effect" window: before/after previews of the whole-frame effects.
#pragma once

class TForm1;

// Centres the effects window on the screen and shows it modally.
void ShowEffectWindow(TForm1& form);
