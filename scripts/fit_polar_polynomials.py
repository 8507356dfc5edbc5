#!/usr/bin/python3
"""Fits the polynomial cores of the fast polar conversions (signal/polar.cpp).

Run with /usr/bin/python3 (needs NumPy). Prints the float constants that
signal/polar.cpp tabulates. Each core is a minimax fit of the relative error
(Lawson's iteratively reweighted least squares on Chebyshev nodes):

  atan(u) = u + u^3 * A(u^2)          |u| <= tan(pi/8)
  sin(r)  = r + r^3 * S(r^2)          |r| <= pi/4 + margin
  cos(r)  = 1 - r^2/2 + r^4 * C(r^2)  |r| <= pi/4 + margin

The margin covers the rounding of the quadrant index for phases up to the
fast path's limit (8192 rad): k = round(p * 2/pi) computed in float can be off
by one where p * 2/pi lies within about 6e-4 of a half-integer.

The fits are far more accurate (relative error below 1e-9) than float
evaluation can exploit, so the printed constants only need to be rounded to
float once.
"""
import numpy as np

NODES = 4000
ITERATIONS = 200


def lawson_fit(target, weight, zmax, degree):
    """Minimises max |weight(z) * (P(z) - target(z))| over 0 < z <= zmax."""
    k = np.arange(NODES)
    z = (1 - np.cos(np.pi * (k + 0.5) / NODES)) / 2 * zmax
    basis = np.vander(z, degree, increasing=True)
    g = target(z)
    w = weight(z)
    lawson = np.full(NODES, 1.0 / NODES)
    for _ in range(ITERATIONS):
        sw = np.sqrt(lawson) * w
        coefficients, *_ = np.linalg.lstsq(basis * sw[:, None], g * sw, rcond=None)
        error = np.abs((basis @ coefficients - g) * w)
        lawson = lawson * error
        lawson /= lawson.sum()
    return coefficients, float(np.max(np.abs((basis @ coefficients - g) * w)))


def atan_core():
    umax = np.tan(np.pi / 8)
    target = lambda z: (np.arctan(np.sqrt(z)) - np.sqrt(z)) / z**1.5
    weight = lambda z: z**1.5 / np.arctan(np.sqrt(z))
    return lawson_fit(target, weight, umax * umax, 5)


def sin_core(rmax):
    target = lambda z: (np.sin(np.sqrt(z)) - np.sqrt(z)) / z**1.5
    weight = lambda z: z**1.5 / np.sin(np.sqrt(z))
    return lawson_fit(target, weight, rmax * rmax, 4)


def cos_core(rmax):
    target = lambda z: (np.cos(np.sqrt(z)) - 1 + z / 2) / z**2
    weight = lambda z: z**2 / np.cos(np.sqrt(z))
    return lawson_fit(target, weight, rmax * rmax, 3)


def show(name, coefficients, error):
    print(f"// {name}: relative error of the fit {error:.2e}")
    for i, c in enumerate(coefficients):
        # str() of a float32 is the shortest text that reads back as the same float.
        print(f"constexpr float k{name}{i + 1} = {str(np.float32(c))}f;")


def main():
    rmax = np.pi / 4 + 1e-3
    show("Atan", *atan_core())
    show("Sin", *sin_core(rmax))
    show("Cos", *cos_core(rmax))


if __name__ == "__main__":
    main()
