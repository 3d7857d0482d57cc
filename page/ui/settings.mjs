// SPDX-License-Identifier: MIT
// The texts that name a setting follow the settings of the program that runs, which an edit
// of config.h may have changed.
import { offerSizes } from './input.mjs';
import { wantClicks } from './tries.mjs';

export function showSettings(settings) {
  for (const text of document.querySelectorAll('[data-setting]')) {
    text.textContent = String(settings[text.dataset.setting]);
  }
  document.title = settings.windowTitle;
  wantClicks(settings.maxPoints);
  const start = document.getElementById('start-size');
  const [width, height] = [settings.windowWidth, settings.windowHeight];
  start.dataset.size = `${width}x${height}`;
  start.textContent = `${width} × ${height}`;
  start.setAttribute('aria-label', `Resize the window to ${width} by ${height}`);
  offerSizes();
}
