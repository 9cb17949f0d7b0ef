// A full countdown, and the progress ring's geometry: a circle of radius 65 in a 160 box.
export const TOTAL_SECONDS = 1500;
export const RING_RADIUS = 65;
export const RING_CIRCUMFERENCE = 2 * Math.PI * RING_RADIUS;

// How much of the countdown has passed, in percent: 0 at 25:00, 100 at 00:00.
export function progressPercent(timeLeft, totalSeconds = TOTAL_SECONDS) {
  return ((totalSeconds - timeLeft) / totalSeconds) * 100;
}

// One dash as long as the circle, pushed back by the part still to go: the arc shows the
// part that has passed.
export function circleStyle(percent) {
  return {
    strokeDasharray: RING_CIRCUMFERENCE,
    strokeDashoffset: RING_CIRCUMFERENCE - (percent / 100) * RING_CIRCUMFERENCE,
  };
}
